# Stands in for the Houdini analysis package. conftest.py adds the folder of
# the compiled node readers to __path__, so they load as this package's
# submodules beside the recording Assets and Macro.
