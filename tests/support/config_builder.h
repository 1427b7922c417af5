// Builds the game configurations play tests load: the two guns and the effects they share, and
// the scenes and levels each test lays out. A test states only what it varies (its scenes, a gun's
// tint, its effects); the rest is the same everywhere, so a change to the shared part is made once.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

namespace tb::test {

// The sling: the finger-drag gun, two pebble bullets, untinted.
inline nlohmann::json SlingGun() {
  return nlohmann::json::parse(R"json(
    { "Id": "sling", "Type": 1, "SpritePath": "Sprites/Quillmark/Guns/Sling/", "Scale": { "X": 1, "Y": 1 },
      "Accessory": "sling,holder", "ControlType": 0, "MixColors": [ { "R": 0, "G": 0, "B": 0, "A": 0 } ],
      "BulletIDs": [ "pebble_gold", "pebble_pink" ] })json");
}

// The cannon: the joystick gun, two cannonball bullets, untinted.
inline nlohmann::json CannonGun() {
  return nlohmann::json::parse(R"json(
    { "Id": "cannon", "Type": 3, "SpritePath": "Sprites/Quillmark/Guns/Cannon/", "Scale": { "X": 1, "Y": 1 },
      "Accessory": "cannon,joystick_base,joystick_knob,joystick_arrows", "ControlType": 1,
      "MixColors": [ { "R": 0, "G": 0, "B": 0, "A": 0 } ], "BulletIDs": [ "cannonball_orange", "cannonball_purple" ] })json");
}

// The four coin effects (gold and silver gains, gold and silver losses) at the size play tests use.
inline nlohmann::json CoinEffects() {
  return nlohmann::json::parse(R"json(
    [ { "EffectName": "Coins/coin_gold_0", "Scale": 0.6 }, { "EffectName": "Coins/coin_silver_0", "Scale": 0.6 },
      { "EffectName": "Coins/coin_minus_0", "Scale": 0.6 }, { "EffectName": "Coins/coin_minus_silver_0", "Scale": 0.6 } ])json");
}

class ConfigBuilder {
 public:
  // No intro, the sling and the cannon, no effects, no scenes.
  ConfigBuilder()
      : config_{{"GameId", "tarrowby-test"},
                {"GameIntro", nlohmann::json::array()},
                {"Guns", nlohmann::json::array({SlingGun(), CannonGun()})},
                {"Effects",
                 {{"CoinsEffects", nlohmann::json::array()},
                  {"FunEffects", nlohmann::json::array()},
                  {"GifEffects", nlohmann::json::array()}}},
                {"Game_Scenes", nlohmann::json::array()}} {}

  ConfigBuilder& set_gameId(std::string id) {
    config_["GameId"] = std::move(id);
    return *this;
  }
  ConfigBuilder& set_coinEffects(nlohmann::json effects) {
    config_["Effects"]["CoinsEffects"] = std::move(effects);
    return *this;
  }
  ConfigBuilder& set_funEffects(nlohmann::json effects) {
    config_["Effects"]["FunEffects"] = std::move(effects);
    return *this;
  }
  // Tints gun `id` (its single mix colour).
  ConfigBuilder& set_gunTint(std::string_view id, double r, double g, double b) {
    for (nlohmann::json& gun : config_["Guns"]) {
      if (gun["Id"] == id) gun["MixColors"] = nlohmann::json::array({{{"R", r}, {"G", g}, {"B", b}, {"A", 0}}});
    }
    return *this;
  }
  // The parts gun `id` shows, a comma-separated list of sprite names.
  ConfigBuilder& set_gunAccessory(std::string_view id, std::string accessory) {
    gun(id)["Accessory"] = std::move(accessory);
    return *this;
  }
  // The gun record `id`, for a test that changes more of it.
  nlohmann::json& gun(std::string_view id) {
    for (nlohmann::json& g : config_["Guns"]) {
      if (g["Id"] == id) return g;
    }
    return config_["Guns"].emplace_back(nlohmann::json{{"Id", id}});
  }
  ConfigBuilder& set_enemyMoveTypes(nlohmann::json moveTypes) {
    config_["EnemyMoveTypes"] = std::move(moveTypes);
    return *this;
  }
  // The scenes and their levels, as a JSON array (written as text in the test, where it reads best).
  ConfigBuilder& set_scenes(nlohmann::json scenes) {
    config_["Game_Scenes"] = std::move(scenes);
    return *this;
  }

  const nlohmann::json& json() const { return config_; }
  std::string Text() const { return config_.dump(2); }

 private:
  nlohmann::json config_;
};

}  // namespace tb::test
