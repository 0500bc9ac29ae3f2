#!/usr/bin/env python3
"""Builds a browser-cache-like tree for the benchmarks: FOLDERS folders (a first level and folders below
it), FILES files spread evenly over them, MOVIES of them "*.swf" in mixed letter case, one movie in ten
empty. Usage: make-cache-tree.py DIR [FOLDERS FILES MOVIES]"""
import os
import sys


def main():
    root = sys.argv[1]
    folders, files, movies = (int(x) for x in (sys.argv[2:5] if len(sys.argv) >= 5 else (2000, 100000, 20000)))
    top = max(1, int(folders ** 0.5))
    paths = []
    for t in range(top):
        paths.append(os.path.join(root, "top%03d" % t))
    while len(paths) < folders:
        parent = paths[len(paths) % top]
        paths.append(os.path.join(parent, "sub%05d" % len(paths)))
    for path in paths:
        os.makedirs(path, exist_ok=True)
    extensions = [".swf", ".SWF", ".Swf"]
    movie_every = files // movies
    for i in range(files):
        folder = paths[i % folders]
        if i % movie_every == 0 and i // movie_every < movies:
            n = i // movie_every
            name = "movie%06d%s" % (i, extensions[n % 3])
            size = 0 if n % 10 == 9 else 100 + (i * 37) % 4000
        else:
            name = "entry%06d.%s" % (i, ("html", "js", "css", "gif", "dat")[i % 5])
            size = (i * 53) % 3000
        with open(os.path.join(folder, name), "wb") as out:
            out.write(b"x" * size)


if __name__ == "__main__":
    main()
