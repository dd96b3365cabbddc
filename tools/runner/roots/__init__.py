"""Other platforms: the Debian releases of platforms.txt (description), root file systems
of them made from Debian's archive and reused (making, with tether to end a make with its
run), where their packages come from (archives), what a root holds by dpkg's records
(installed), what this machine must allow for them (host), commands run in a root with
bwrap (sandbox), and `./probes platform` (platforms, which also gives the rest of the
runner the names it uses from here)."""
