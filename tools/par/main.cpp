// tindarels-par: the PAR sheets of the game's machines, computed exactly from the game's reels,
// tables and rules.

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>

#include "tools/par/ParReport.h"

int main(int argc, char** argv) {
  CLI::App app{
      "PAR sheets of the machines: exact return, hit frequency, feature rates and "
      "volatility, from every equally likely spin"};
  std::string formatName = "text";
  // 0 stands for "no --machine given"; it can't be typed, since the range check accepts only 1 to
  // 4.
  int machineNo = 0;
  par::Selection selection;
  app.add_option("--format", formatName,
                 "text (default), csv, json, markdown, or header (the "
                 "game's return table)")
      ->check(CLI::IsMember({"text", "csv", "json", "markdown", "header"}));
  app.add_option("--machine", machineNo, "only this machine (1..4)")->check(CLI::Range(1, 4));
  app.add_option("--lines", selection.lines, "only this line count (1..30)")
      ->check(CLI::Range(1, 30));
  app.add_flag("--all-lines", selection.allLines,
               "every line count 1..30, not only those the machine plays");
  // The macro returns from main on --help or a rejected option, so the code below sees only
  // checked values.
  CLI11_PARSE(app, argc, argv);

  // The keys must match the names in the --format check: a name accepted there but absent here
  // makes at() throw, and nothing in main catches it.
  const std::map<std::string, par::Format> formats{{"text", par::Format::Text},
                                                   {"csv", par::Format::Csv},
                                                   {"json", par::Format::Json},
                                                   {"markdown", par::Format::Markdown},
                                                   {"header", par::Format::Header}};
  const par::Format format = formats.at(formatName);
  // Refused rather than ignored, with status 2 and nothing on standard output. --all-lines is not
  // refused; it is just cleared below.
  if (format == par::Format::Header && (machineNo != 0 || selection.lines != 0)) {
    std::cerr << "tindarels-par: the header holds every machine and line count; drop --machine "
                 "and --lines\n";
    return 2;
  }
  if (format == par::Format::Header) selection.allLines = false;
  // --machine 3 makes the list {3}; without the option the selection keeps its default.
  if (machineNo != 0) selection.machines = {machineNo};
  std::cout << par::format(format, par::gameSheets(selection));
  // Status 1 tells a calling script that writing the sheets failed.
  return std::cout.good() ? 0 : 1;
}
