"""Collects every sprite and animation the art scripts produce.

A sprite is registered under its resource path (path below assets/ without
extension); `build_art.py` writes it as SVG, renders it to PNG and writes the
animation JSON files. Registering the same path twice is an error.
"""

SPRITES = {}      # resource path -> Sprite
ANIMATIONS = {}   # resource path -> {"frames": [...], "fps": n, "loop": bool}


def sprite(resource_path, spr):
    if resource_path in SPRITES:
        raise ValueError(f"sprite registered twice: {resource_path}")
    SPRITES[resource_path] = spr
    return resource_path


def animation(resource_path, frames, fps, loop):
    if resource_path in ANIMATIONS:
        raise ValueError(f"animation registered twice: {resource_path}")
    ANIMATIONS[resource_path] = {"frames": list(frames), "fps": fps, "loop": loop}
    return resource_path


def animated(sprite_folder, anim_folder, name, draw, frames, fps, loop=True, still_phase=0.0):
    """Registers a still sprite, its frames and the animation that plays them.

    Layout (the game derives the still from the animation name by dropping its
    last two characters, so animations are named <name>_0):
      still      <sprite_folder>/<name>
      frames     <sprite_folder>/Frames/<name>/frame_<i>
      animation  <anim_folder>/<name>_0
    `draw(t)` returns the Sprite for phase t in [0, 1).
    """
    sprite(f"{sprite_folder}/{name}", draw(still_phase))
    paths = []
    for i in range(frames):
        p = f"{sprite_folder}/Frames/{name}/frame_{i}"
        sprite(p, draw(i / frames))
        paths.append(p)
    return animation(f"{anim_folder}/{name}_0", paths, fps, loop)
