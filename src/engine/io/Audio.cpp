/*
 * Resolves sound names to files in the asset folders and plays them through SDL_mixer. The
 * constructor ends either with a Device, which stands for the opened mixer, or with device_ null,
 * and the other methods test device_ before they touch the mixer. What the game asked for
 * (musicPath_, musicLoop_, musicState_) is kept apart from what the mixer is doing, so that
 * unmuting can rebuild the music from it. The play, stop, pause and resume methods do their mixer
 * work first and then call notify, heard or not. g_deviceTaken is set in the constructor and
 * cleared by whichever ends the claim: a failed opening or ~Device.
 */
#include "engine/io/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "engine/io/Log.h"

namespace engine {
namespace {

// Enough for the reel sound, a win jingle and button clicks at once.
constexpr int kChannels = 16;
// Tried in this order when the named file is absent.
constexpr std::array<std::string_view, 3> kFallbackExtensions = {".ogg", ".wav", ".mp3"};

// The mixer is one per process; this marks it taken.
std::atomic<bool> g_deviceTaken{false};

// The error_code overload makes a folder that cannot be examined count as "no file" instead of
// throwing.
bool isFile(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::is_regular_file(p, ec);
}

// Used for sockets, which isFile would reject since they are not regular files.
bool pathExists(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::exists(p, ec);
}

}  // namespace

SoundFacilities probeSoundFacilities() {
  SoundFacilities f;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const char* pulse = std::getenv("PULSE_SERVER");
  if (runtime && *runtime) {
    const std::filesystem::path dir(runtime);
    f.pipewireServer = pathExists(dir / "pipewire-0");
    f.pulseServer = pathExists(dir / "pulse" / "native");
  }
  // Only ever raises the flag: a server named here counts even when the runtime folder has no
  // socket.
  if (pulse && *pulse) f.pulseServer = true;
  std::error_code ec;
  // With the error code given, a missing folder yields an empty range, so the loop simply does not
  // run.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", ec)) {
    // PCM devices have names such as "pcmC0D0p"; other entries in this folder, such as "timer", do
    // not prove a card.
    if (entry.path().filename().string().starts_with("pcmC")) f.soundCard = true;
  }
  return f;
}

// With no PipeWire but a PulseAudio server and a card, the result is "pulseaudio,alsa".
std::string soundDriversFor(const SoundFacilities& f) {
  std::string drivers;
  auto add = [&](bool there, const char* name) {
    if (!there) return;
    if (!drivers.empty()) drivers += ',';
    drivers += name;
  };
  add(f.pipewireServer, "pipewire");
  add(f.pulseServer, "pulseaudio");
  add(f.soundCard, "alsa");
  return drivers;
}

// Built only after the mixer has opened, so the destructor can close everything without asking how
// far the opening got.
struct Audio::Device {
  Device() : channelOwner(kChannels, 0) {}
  // Playback halts before its data is freed, and the data is freed before the mixer closes. The
  // flag is cleared last, so another Audio cannot claim the device while this one is still closing
  // it.
  ~Device() {
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    if (music != nullptr) Mix_FreeMusic(music);
    for (auto& [path, chunk] : chunks) {
      if (chunk != nullptr) Mix_FreeChunk(chunk);
    }
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_deviceTaken = false;
  }
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // Null when the file cannot be read; that is logged once per file.
  Mix_Chunk* chunk(const std::string& path) {
    // The null goes in before loading, so a failed load stays in the map as a remembered failure
    // and the file is not read again.
    auto [it, inserted] = chunks.try_emplace(path, nullptr);
    if (inserted) {
      it->second = Mix_LoadWAV(path.c_str());
      if (it->second == nullptr)
        logWarning("audio: cannot read %s: %s", path.c_str(), Mix_GetError());
    }
    return it->second;
  }

  void freeMusic() {
    if (music == nullptr) return;
    Mix_HaltMusic();
    Mix_FreeMusic(music);
    // The destructor and musicPlaying test this pointer, so it must not outlive the track.
    music = nullptr;
  }

  // Callers pass ids above 0 only: 0 marks a channel without an owner and would match the first of
  // those.
  int channelOf(int id) const {
    const auto it = std::find(channelOwner.begin(), channelOwner.end(), id);
    return it == channelOwner.end() ? -1 : static_cast<int>(it - channelOwner.begin());
  }

  // Keyed by resolved path, so two names that lead to one file share a chunk. Chunks stay loaded
  // as long as the Device lives.
  std::unordered_map<std::string, Mix_Chunk*> chunks;
  Mix_Music* music = nullptr;
  // Resolved paths that failed to load; startMusicOnDevice skips them.
  std::unordered_set<std::string> unreadableMusic;
  // The effect id last started on each channel; a channel that finished keeps
  // its id until reused, which is harmless since ids are never reused.
  std::vector<int> channelOwner;
};

Audio::Audio(const AudioSettings& settings)
    : assets_(AssetPaths::fromList(settings.assetsDir)),
      assetsDir_(assets_.list()),
      muted_(settings.muted) {
  if (!settings.openDevice) return;
  // Test and claim are one atomic step. The loser returns without clearing the flag, which belongs
  // to the holder.
  if (g_deviceTaken.exchange(true)) {
    logWarning("audio: the device is held by another audio object; this one is silent");
    return;
  }
  // A driver named in the environment is the player's choice; otherwise only what this machine
  // has is tried.
  if (const char* chosen = std::getenv("SDL_AUDIODRIVER"); !chosen || !*chosen) {
    const std::string drivers = soundDriversFor(probeSoundFacilities());
    if (drivers.empty()) {
      logWarning("audio: no sound server or sound card; sound is silent");
      // No Device exists yet to clear the flag, so each failing path gives it back itself.
      g_deviceTaken = false;
      return;
    }
    // Must come before SDL_InitSubSystem, which reads the hint when it picks a driver.
    SDL_SetHint(SDL_HINT_AUDIODRIVER, drivers.c_str());
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    logWarning("audio: no audio device (%s); sound is silent", SDL_GetError());
    g_deviceTaken = false;
    return;
  }
  // The result does not decide whether to go on: a file the mixer cannot read is dealt with where
  // it is loaded.
  Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
  if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    logWarning("audio: cannot open the audio device (%s); sound is silent", Mix_GetError());
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_deviceTaken = false;
    return;
  }
  // The same count as the size of channelOwner, so a mixer channel number is an index into it.
  Mix_AllocateChannels(kChannels);
  device_ = std::make_unique<Device>();
}

// Defined here because deleting a Device needs its full type, which the header only declares.
Audio::~Audio() = default;

// Misses are cached as empty strings, which is why a missing name warns once. The returned
// reference stays valid: entries of an unordered_map do not move, and none is erased.
const std::string& Audio::resolve(std::string_view file) {
  std::string key(file);
  if (const auto it = resolved_.find(key); it != resolved_.end()) return it->second;

  // Each folder is asked for the named file, then for the same stem in a
  // format the mixer reads, before the next folder is asked.
  std::string found;
  // For "btnone.mp3" in folders a and b the order is a/btnone.mp3, a/btnone.ogg, a/btnone.wav,
  // then the same in b.
  for (std::size_t i = 0; found.empty() && !key.empty() && i < assets_.folders().size(); ++i) {
    const std::filesystem::path named = std::filesystem::path(assets_.folders()[i]) / key;
    if (isFile(named)) {
      found = named.string();
      break;
    }
    for (const std::string_view ext : kFallbackExtensions) {
      std::filesystem::path other = named;
      other.replace_extension(ext);
      // Skips the extension that was already asked for as the named file.
      if (other != named && isFile(other)) {
        found = other.string();
        break;
      }
    }
  }
  if (found.empty())
    logWarning("audio: no sound file for %s in %s", key.c_str(), assetsDir_.c_str());
  return resolved_.emplace(std::move(key), std::move(found)).first->second;
}

void Audio::notify(const SoundEvent& event) const {
  if (listener_) listener_(event);
}

// Needs a device and is called only while unmuted. The old track is freed first, so a new name
// without a readable file still ends the old music.
void Audio::startMusicOnDevice() {
  device_->freeMusic();
  if (musicPath_.empty() || device_->unreadableMusic.contains(musicPath_)) return;
  device_->music = Mix_LoadMUS(musicPath_.c_str());
  if (device_->music == nullptr) {
    logWarning("audio: cannot read %s: %s", musicPath_.c_str(), Mix_GetError());
    device_->unreadableMusic.insert(musicPath_);
    return;
  }
  if (Mix_PlayMusic(device_->music, musicLoop_ ? -1 : 1) != 0) {
    logWarning("audio: cannot play %s: %s", musicPath_.c_str(), Mix_GetError());
    return;
  }
  // Reached with Paused when unmuting: the track is started and paused at once, so resumeMusic has
  // something to continue.
  if (musicState_ == MusicState::Paused) Mix_PauseMusic();
}

void Audio::playMusic(std::string_view file, bool loop) {
  musicPath_ = resolve(file);
  musicLoop_ = loop;
  // Recorded even while muted, so a track asked for then starts on unmuting.
  musicState_ = MusicState::Playing;
  if (device_ && !muted_) startMusicOnDevice();
  notify({SoundAction::PlayMusic, std::string(file), musicPath_, loop, 0});
}

void Audio::stopMusic() {
  musicState_ = MusicState::Stopped;
  // The remembered track goes too, so a later unmute starts nothing.
  musicPath_.clear();
  if (device_) device_->freeMusic();
  notify({SoundAction::StopMusic, {}, {}, false, 0});
}

void Audio::pauseMusic() {
  // Pausing with no track leaves the state Stopped. A pause while muted is remembered for the
  // unmute.
  if (musicState_ == MusicState::Playing) musicState_ = MusicState::Paused;
  if (device_) Mix_PauseMusic();
  notify({SoundAction::PauseMusic, {}, {}, false, 0});
}

void Audio::resumeMusic() {
  if (musicState_ == MusicState::Paused) musicState_ = MusicState::Playing;
  if (device_) Mix_ResumeMusic();
  notify({SoundAction::ResumeMusic, {}, {}, false, 0});
}

int Audio::playEffect(std::string_view file, bool loop) {
  const int id = nextEffectId_;
  // Tested before adding, so the counter cannot overflow: after 2147483647 comes 1, never 0 or a
  // negative id.
  nextEffectId_ = nextEffectId_ == INT32_MAX ? 1 : nextEffectId_ + 1;
  const std::string& path = resolve(file);
  if (device_ && !muted_ && !path.empty()) {
    if (Mix_Chunk* chunk = device_->chunk(path)) {
      // Channel -1 asks for any free one, so an effect never cuts off another; with all channels
      // busy the new one is dropped. The last argument counts repeats: 0 plays once, -1 until
      // halted.
      const int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
      if (channel >= 0 && channel < static_cast<int>(device_->channelOwner.size())) {
        // Replaces the id of a finished effect. If effect 3 ended on channel 0 and effect 9 lands
        // there, stopEffect(3) finds no channel and leaves 9 playing.
        device_->channelOwner[static_cast<std::size_t>(channel)] = id;
      } else if (channel < 0) {
        log("audio: no free channel for %s", path.c_str());
      }
    }
  }
  notify({SoundAction::PlayEffect, std::string(file), path, loop, id});
  return id;
}

void Audio::stopEffect(int id) {
  if (device_ && id > 0) {
    if (const int channel = device_->channelOf(id); channel >= 0) {
      Mix_HaltChannel(channel);
      device_->channelOwner[static_cast<std::size_t>(channel)] = 0;
    }
  }
  notify({SoundAction::StopEffect, {}, {}, false, id});
}

void Audio::stopAllEffects() {
  if (device_) {
    Mix_HaltChannel(-1);
    std::fill(device_->channelOwner.begin(), device_->channelOwner.end(), 0);
  }
  notify({SoundAction::StopAllEffects, {}, {}, false, 0});
}

void Audio::setMuted(bool muted) {
  // Without this, a second setMuted(false) would restart the track from its beginning.
  if (muted == muted_) return;
  muted_ = muted;
  if (!device_) return;
  if (muted_) {
    // musicState_ and musicPath_ are left alone, as unmuting needs them.
    device_->freeMusic();
    Mix_HaltChannel(-1);
    std::fill(device_->channelOwner.begin(), device_->channelOwner.end(), 0);
  } else if (musicState_ != MusicState::Stopped) {
    startMusicOnDevice();
  }
}

bool Audio::musicPlaying() const {
  // The mixer still reports paused music as playing, hence the separate pause test.
  return device_ && device_->music != nullptr && Mix_PlayingMusic() != 0 && Mix_PausedMusic() == 0;
}

bool Audio::effectPlaying(int id) const {
  if (!device_ || id <= 0) return false;
  const int channel = device_->channelOf(id);
  // channelOf may find an effect that has already ended, so the mixer has the last word.
  return channel >= 0 && Mix_Playing(channel) != 0;
}

}  // namespace engine
