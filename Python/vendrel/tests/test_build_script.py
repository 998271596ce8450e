# The build script runs a build when imported: it only ever runs in a child
# interpreter, in a temp folder, with stub build tools.
import json
import os
import subprocess
import sys

SOURCES = ["Analyzer.py", "Assets.py", "Logger.py", "Macro.py", "Plugins.py", "Utils.py",
           "OutputNode.py", "SimNode.py"]

STUB_SETUP = '''
import json, os
def setup(**kwargs):
    with open(os.environ["BUILD_LOG"], "a") as log:
        log.write(json.dumps(["setup", kwargs]) + "\\n")
'''

STUB_CYTHONIZE = '''
import json, os
def cythonize(*args, **kwargs):
    with open(os.environ["BUILD_LOG"], "a") as log:
        log.write(json.dumps(["cythonize", list(args), kwargs]) + "\\n")
    return ["extension " + name for name in args[0]]
'''


def run_build_script(tmp_path, with_cython=True):
    stubs = tmp_path / "stubs"
    (stubs / "distutils").mkdir(parents=True)
    (stubs / "distutils" / "__init__.py").write_text("")
    (stubs / "distutils" / "core.py").write_text(STUB_SETUP)
    if with_cython:
        (stubs / "Cython").mkdir()
        (stubs / "Cython" / "__init__.py").write_text("")
        (stubs / "Cython" / "Build.py").write_text(STUB_CYTHONIZE)
    work = tmp_path / "package"
    work.mkdir()
    for name in SOURCES:
        (work / name).write_text("VALUE = 1\n")
    log = tmp_path / "build.log"
    env = dict(os.environ, BUILD_LOG=str(log),
               PYTHONPATH=os.pathsep.join([str(stubs), os.path.join(os.environ["DOCK_TEST_BINARY_DIR"], "python")]))
    probe = ("import vendrel.setup as m; print(sorted(n for n in vars(m) if not n.startswith('__'))); "
             "print(m.setup.__module__, m.cythonize.__module__)")
    # -S: no site packages, so only the stubs can answer.
    result = subprocess.run([sys.executable, "-S", "-c", probe], cwd=str(work), env=env,
                            capture_output=True, text=True, timeout=60)
    calls = [json.loads(line) for line in log.read_text().splitlines()] if log.exists() else []
    return result, calls


def test_importing_the_build_script_builds_the_eight_modules(tmp_path):
    result, calls = run_build_script(tmp_path)
    assert result.returncode == 0, result.stderr
    assert calls == [
        ["cythonize", [SOURCES], {}],
        ["setup", {"ext_modules": ["extension " + name for name in SOURCES]}],
    ]
    assert result.stdout.splitlines() == ["['cythonize', 'setup']", "distutils.core Cython.Build"]


def test_a_missing_build_tool_fails_the_import(tmp_path):
    result, calls = run_build_script(tmp_path, with_cython=False)
    assert result.returncode != 0
    assert "No module named 'Cython'" in result.stderr
    assert calls == []
