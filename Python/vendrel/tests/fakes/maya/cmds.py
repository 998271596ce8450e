"""Fake maya.cmds: every command is answered by `script`."""
from maya.script import CommandScript, command_module_getattr

script = CommandScript("cmds")
__getattr__ = command_module_getattr(script)
