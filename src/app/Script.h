#pragma once
// Scripted input for headless runs: one event per line, "FRAME EVENT ARGS...",
// run at the start of that frame. Lines starting with '#' and blank lines are
// ignored. Events:
//   tap X Y        touch down and up at design coordinates X, Y in that frame
//   down X Y | move X Y | up X Y
//   back           the back key
//   text STRING    typed into the focused edit box (the rest of the line)
//   shot FILE      PNG of that frame
//   advance SECS   move the game clock forward
//   purchase INDEX the store reports a completed purchase of pack INDEX (0..5)
//   settle         hold the frame clock until every pending HTTP request is answered
//   quit           end the run
// Events of one frame run in file order; frames must not decrease.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

enum class ScriptAction { Tap, Down, Move, Up, Back, Text, Shot, Advance, Purchase, Settle, Quit };

struct ScriptEvent {
  long frame = 0;
  ScriptAction action = ScriptAction::Quit;
  float x = 0, y = 0;  // Tap, Down, Move, Up
  double number = 0;   // Advance (seconds), Purchase (index)
  std::string text;    // Text, Shot
  int line = 0;        // 1-based line in the file
};

struct ScriptParse {
  std::vector<ScriptEvent> events;
  // Set when a line is malformed: "script.txt:7: unknown event 'tapp'".
  std::optional<std::string> error;
};

ScriptParse parseScript(std::string_view text, std::string_view fileName);
ScriptParse loadScript(const std::string& path);

}  // namespace app
