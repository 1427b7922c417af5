// A small configuration that passes every content check, and a throw-away asset folder holding
// exactly the files it names, for the config tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tb::testing {

// One scene, two levels (the second with a bot), a holder sling and a joystick rocket.
inline const char* kValidConfig = R"json({
  "GameId": "tarrowby",
  "GameIntro": [ { "image": "slide_1", "delay": 2 } ],
  "Guns": [
    { "Id": "sling", "Type": 1, "SpritePath": "Sprites/Quillmark/Gun/Sling/",
      "Scale": { "X": 1, "Y": 1 }, "Accessory": "body,holder", "ControlType": 0,
      "MixColors": [ { "R": 0, "G": -0.5, "B": -0.5, "A": 0 } ], "BulletIDs": [ "stone", "pebble" ] },
    { "Id": "rocket", "Type": 4, "SpritePath": "Sprites/Quillmark/Gun/Rocket/",
      "Scale": { "X": 0.8, "Y": 0.8 }, "Accessory": "body,base,knob", "ControlType": 1,
      "MixColors": [ { "R": 0, "G": 0, "B": 0, "A": 0 } ], "BulletIDs": [ "rocket" ] }
  ],
  "Effects": {
    "CoinsEffects": [ { "EffectName": "Coins/player_bonus", "Scale": 1 },
                      { "EffectName": "Coins/bot_bonus", "Scale": 1 },
                      { "EffectName": "Coins/player_reduce", "Scale": 1 },
                      { "EffectName": "Coins/bot_reduce", "Scale": 1 } ],
    "FunEffects": [ { "EffectName": "Funs/confetti_0", "Scale": 1.5 } ],
    "GifEffects": [ { "EffectName": "Gifs/gift_0", "Scale": 1 } ]
  },
  "Game_Scenes": [ {
    "Id": "forest", "Name": "Forest", "NumberEnemiesDisplay": 2,
    "Enemies": [
      { "Id": "e1", "EnemyName": "bird_1", "Scale": { "X": 1, "Y": 1 }, "MoveType": "line",
        "CategoryId": 1, "DisplayOrder": 2, "DisplayTime": 5,
        "DisplaySoundPath": "AudioClips/Quillmark/Enemies/chirp", "DieSoundPath": "" },
      { "Id": "e2", "EnemyName": "bee_1", "Scale": { "X": 0.5, "Y": 0.5 }, "MoveType": "sin",
        "CategoryId": 2, "DisplayOrder": 1, "DisplayTime": 4,
        "DisplaySoundPath": "", "DieSoundPath": "AudioClips/Quillmark/Enemies/pop" }
    ],
    "Obstacles": [ { "Id": "rock", "SpritePath": "Sprites/Quillmark/Obstacles/rock",
                     "Position": { "X": 1, "Y": -2, "Z": 0 }, "Scale": { "X": 1, "Y": 1 } } ],
    "Background": { "Id": "bg", "SpritePath": "Sprites/Quillmark/Background/forest", "VideoPath": "",
                    "Scale": { "X": 1, "Y": 1 }, "MusicPath": "AudioClips/Quillmark/BackgroundMusics/forest" },
    "EnemySpawnPositions": [
      { "Position": { "X": -3, "Y": 1, "Z": 0 }, "EnemyCategoriesAvailable": [ 1 ] },
      { "Position": { "X": 3, "Y": 1, "Z": 0 }, "EnemyCategoriesAvailable": [ 1, 2 ] }
    ],
    "GameLevels": [
      { "Id": 1, "IsLocked": false, "LevelLimittedTime": 60, "LeveTargetScore": 10,
        "GunInLevels": [ { "GunId": "rocket", "BulletId": "", "Bullet_Speed": 12, "Gun_Tag": "Player_gun" } ],
        "Enemy_Speed_Rate": 1 },
      { "Id": 2, "IsLocked": true, "LevelLimittedTime": 45, "LeveTargetScore": 12,
        "GunInLevels": [ { "GunId": "sling", "Bullet_Speed": 12, "Gun_Tag": "Player_gun" },
                         { "GunId": "sling", "Bullet_Speed": 10, "Gun_Tag": "Bot_gun" } ],
        "Enemy_Speed_Rate": 1.25 }
    ]
  } ],
  "EnemyMoveTypes": [ { "Id": "line", "Speed": 0.25, "Frequency": 0, "Magnitude": 0 },
                      { "Id": "sin", "Speed": 0.2, "Frequency": 3, "Magnitude": 0.5 } ]
})json";

// Asset files (below the asset root) that kValidConfig names.
inline const std::vector<std::string> kValidConfigAssets = {
    "Sprites/Quillmark/GameIntro/English/slide_1.png",
    "Sprites/Quillmark/Gun/Sling/body.png",
    "Sprites/Quillmark/Gun/Sling/holder.png",
    "Sprites/Quillmark/Gun/Sling/Bullet/stone.png",
    "Sprites/Quillmark/Gun/Sling/Bullet/pebble.png",
    "Sprites/Quillmark/Gun/Rocket/body.png",
    "Sprites/Quillmark/Gun/Rocket/base.png",
    "Sprites/Quillmark/Gun/Rocket/knob.png",
    "Sprites/Quillmark/Gun/Rocket/Bullet/rocket.png",
    "Animation/Quillmark/Effects/Coins/player_bonus.json",
    "Animation/Quillmark/Effects/Coins/bot_bonus.json",
    "Animation/Quillmark/Effects/Coins/player_reduce.json",
    "Animation/Quillmark/Effects/Coins/bot_reduce.json",
    "Animation/Quillmark/Effects/Funs/confetti_0.json",
    "Animation/Quillmark/Effects/Gifs/gift_0.json",
    "Animation/Quillmark/Enemies/bird_1.json",
    "Sprites/Quillmark/Enemies/bird.png",
    "Animation/Quillmark/Enemies/bee_1.json",
    "Sprites/Quillmark/Enemies/bee.png",
    "AudioClips/Quillmark/Enemies/chirp.wav",
    "AudioClips/Quillmark/Enemies/pop.ogg",
    "Sprites/Quillmark/Obstacles/rock.png",
    "Sprites/Quillmark/Background/forest.png",
    "AudioClips/Quillmark/BackgroundMusics/forest.ogg",
};

// A fresh folder below the system temp folder, removed again at the end of the test.
class TempFolder {
 public:
  // Takes its name from the running test, so it can only be built while one runs, as a local or a
  // fixture member. One test should hold one TempFolder: a second would get the same path and
  // empty the first.
  TempFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps concurrent runs (two build folders, parallel ctest) apart.
    std::string name =
        std::string("tb_config_") + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name();
    // Names of parameterized tests contain slashes, which would turn the name into nested folders:
    // "Sizes/0" becomes "Sizes_0".
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    path_ = std::filesystem::temp_directory_path() / name;
    // Process ids are reused, so a run that ended without cleaning up may have left files under
    // this very name; they would make missing assets seem present.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    // The overload with an error code does not throw when the removal fails. An exception leaving
    // a destructor would end the whole test program.
    std::filesystem::remove_all(path_, ec);
  }
  // A copy would own the same folder, and whichever object died first would delete it under the
  // other.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The reference is valid only as long as the TempFolder lives.
  const std::filesystem::path& path() const { return path_; }

  // Creates the missing parent folders and replaces a file that is already there, so a test can
  // write the same path repeatedly. The name has to be relative: joining an absolute path would
  // discard path_. Without content the file is empty, which is enough where only its existence
  // counts.
  void Write(const std::string& relative, const std::string& content = "") const {
    const std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    // Binary mode keeps the sound bytes as they are, and the temporary stream closes the file at
    // the end of the statement, before the code under test opens it.
    std::ofstream(file, std::ios::binary) << content;
  }

 private:
  // Set once in the constructor, for example /tmp/tb_config_4711_CheckConfigTest_UsageErrors for
  // process 4711.
  std::filesystem::path path_;
};

// The smallest sound files the game reads as sound: a WAV of 0.1 s of mono 16-bit silence, and an
// OGG of its identification header alone (its length reads as 0).
inline std::string StandInSound(const std::string& file) {
  // Both formats store numbers with the lowest byte first. 22050 is 0x5622 and becomes the bytes
  // 22 56 00 00; each cast to char keeps just the low 8 bits.
  auto le32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  if (file.ends_with(".wav")) {
    // The 16 bytes of "fmt " say PCM, 1 channel, 22050 samples a second, 44100 bytes a second, 2
    // bytes per sample and 16 bits. The 4410 data bytes are 2205 samples, and 2205 / 22050 gives
    // the 0.1 s. If one of these values changes, the derived ones must follow.
    const std::string body = "WAVE" + std::string("fmt ") + le32(16) + std::string{1, 0, 1, 0} + le32(22050) +
                             le32(44100) + std::string{2, 0, 16, 0} + "data" + le32(4410) + std::string(4410, '\0');
    // The RIFF size counts what follows the size field: 36 bytes of headers and 4410 of data, 4446
    // in all.
    return "RIFF" + le32(static_cast<std::uint32_t>(body.size())) + body;
  }
  if (file.ends_with(".ogg")) {
    // Adds up to 30 bytes, the fixed size of a Vorbis identification header: 7 for the type and
    // name, 4 for the version, 1 for the channel count, 4 for the sample rate and 14 zeros.
    const std::string packet =
        std::string("\x01vorbis") + le32(0) + std::string{1} + le32(22050) + std::string(14, '\0');
    // The page header has 26 bytes up to the segment count, then the count 1 and the segment's
    // length, 30. One segment suffices only for packets shorter than 255 bytes. The position field
    // lies within the zeros, hence the length of 0.
    return "OggS" + std::string(22, '\0') + std::string{1, static_cast<char>(packet.size())} + packet;
  }
  return {};
}

// Every file kValidConfig names, below `folder`/`prefix`: sounds as StandInSound, the rest empty.
inline void WriteValidConfigAssets(const TempFolder& folder, const std::string& prefix = "") {
  // The prefix is joined as plain text, so it has to end in a slash: "assets/" puts the files into
  // a folder, "assets" would start a folder name such as assetsSprites.
  for (const std::string& file : kValidConfigAssets) folder.Write(prefix + file, StandInSound(file));
}

}  // namespace tb::testing
