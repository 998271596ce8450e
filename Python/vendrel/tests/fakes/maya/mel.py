"""Fake maya.mel: `eval` is answered by `script`."""
from maya.script import CommandScript, command_module_getattr

script = CommandScript("mel")
__getattr__ = command_module_getattr(script)
