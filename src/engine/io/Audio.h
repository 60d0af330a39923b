#pragma once
// Background music and sound effects.
//
// One music track at a time (a new track replaces the old one); effects
// overlap. Names are files in the assets folder. When the named file is
// absent, a file with the same stem and another extension the mixer reads is
// played instead (".ogg", ".wav", ".mp3", in that order), so "btnone.mp3" finds
// "btnone.wav". A name with no file at all is silent and logged once.
//
// Sound never fails the game: without an audio device (none present, the
// dummy driver, or a run that asks for none) and while muted, every call
// behaves as usual and plays nothing. Every request reaches the listener, with
// or without a device and muted or not, so tests and recordings see what the
// game asked for.
//
// Only one Audio may hold the device at a time; a second one is silent.
// All calls on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/io/AssetPaths.h"

namespace engine {

enum class SoundAction {
  PlayMusic,
  StopMusic,
  PauseMusic,
  ResumeMusic,
  PlayEffect,
  StopEffect,
  StopAllEffects,
};

struct SoundEvent {
  SoundAction action;
  std::string file;   // the name asked for (PlayMusic, PlayEffect), else empty
  std::string path;   // the file found for it, empty when there is none
  bool loop = false;  // PlayMusic, PlayEffect
  int effectId = 0;   // PlayEffect: the id returned; StopEffect: the id asked
};

using SoundListener = std::function<void(const SoundEvent&)>;

// What a machine offers for sound, as the audio device's opening looks for it.
struct SoundFacilities {
  bool pipewireServer = false;  // a PipeWire socket in the user's runtime folder
  bool pulseServer = false;     // a PulseAudio socket there, or PULSE_SERVER names one
  bool soundCard = false;       // the kernel has a sound card (ALSA devices)
};
// This machine's, from the environment and the system's folders.
SoundFacilities probeSoundFacilities();
// The drivers worth asking for, best first, as SDL takes a list ("pipewire,pulseaudio,alsa");
// empty when there is nothing to play on. Only what is there is tried, so that no driver's
// library reports its failure on the terminal.
std::string soundDriversFor(const SoundFacilities& facilities);

struct AudioSettings {
  std::string assetsDir;
  bool openDevice = true;  // false: a headless run that wants no sound at all
  bool muted = false;
};

class Audio {
 public:
  explicit Audio(const AudioSettings& settings);
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  void playMusic(std::string_view file, bool loop = true);
  void stopMusic();
  void pauseMusic();
  void resumeMusic();

  // Returns a new id (> 0) every call, also when nothing can be heard; an id
  // never names a later effect, so stopping a finished effect is harmless.
  int playEffect(std::string_view file, bool loop = false);
  void stopEffect(int id);
  void stopAllEffects();

  // Muting stops what plays; unmuting starts the current music track again
  // (paused if it was paused). Effects muted away do not come back.
  void setMuted(bool muted);
  bool muted() const { return muted_; }

  bool hasDevice() const { return device_ != nullptr; }
  // What the device is doing: false without a device.
  bool musicPlaying() const;
  bool effectPlaying(int id) const;

  void setListener(SoundListener listener) { listener_ = std::move(listener); }

  // The file a name resolves to (see above), or empty.
  const std::string& resolve(std::string_view file);

 private:
  enum class MusicState { Stopped, Playing, Paused };
  struct Device;

  void notify(const SoundEvent& event) const;
  void startMusicOnDevice();

  AssetPaths assets_;
  std::string assetsDir_;
  bool muted_ = false;
  std::unique_ptr<Device> device_;
  SoundListener listener_;
  int nextEffectId_ = 1;
  MusicState musicState_ = MusicState::Stopped;
  std::string musicPath_;
  bool musicLoop_ = true;
  std::unordered_map<std::string, std::string> resolved_;
};

}  // namespace engine
