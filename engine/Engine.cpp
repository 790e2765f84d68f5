// The reusable engine modules live beside this file, one pair per module.
