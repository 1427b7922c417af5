/*
 * Plain string work on configuration names: paths are joined or cut without looking at the disk,
 * and accessories split at commas.
 */
#include "config/game_configuration.h"

namespace tb {

std::string EnemyAnimationPath(std::string_view enemyName) {
  return std::string(kEnemyAnimationFolder) + std::string(enemyName);
}

std::string EffectAnimationPath(std::string_view effectName) {
  return std::string(kEffectAnimationFolder) + std::string(effectName);
}

std::string StillSpritePath(std::string_view animPath, std::string_view animFolder, std::string_view spriteFolder) {
  std::string name(animPath);
  // A path without the folder in front stays whole; compare clamps its count, so a shorter path
  // just fails to match.
  if (name.compare(0, animFolder.size(), animFolder) == 0) name.erase(0, animFolder.size());
  name = name.size() >= 2 ? name.substr(0, name.size() - 2) : std::string();
  return std::string(spriteFolder) + name;
}

std::vector<std::string> SplitAccessory(std::string_view accessory) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = accessory.find(',', start);
    parts.emplace_back(
        accessory.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    // After a trailing comma start equals the length, which substr still accepts: "a," gives "a"
    // and "".
    start = comma + 1;
  }
  return parts;
}

}  // namespace tb
