"""What the build's seed writer scripts share: writing a table of seeds
(file name to bytes) into a folder, made if missing."""

from pathlib import Path


def write_seeds(folder, seeds):
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in seeds.items():
        (folder / name).write_bytes(data)
