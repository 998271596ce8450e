"""Fake Maya package: cmds and mel answer from a script and record calls."""
