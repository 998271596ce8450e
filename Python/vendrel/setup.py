from distutils.core import setup
from Cython.Build import cythonize

setup(ext_modules=cythonize([
    "Analyzer.py",
    "Assets.py",
    "Logger.py",
    "Macro.py",
    "Plugins.py",
    "Utils.py",
    "OutputNode.py",
    "SimNode.py",
]))
