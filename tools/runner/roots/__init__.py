"""Other platforms: their description in platforms.txt, root file systems made from
Debian's archive, and commands run in them in a sandbox (platforms)."""
