// The game modules live beside this file, one pair per module.
