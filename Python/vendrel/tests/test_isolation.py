import os
import tempfile


def test_the_suite_runs_with_a_private_temporary_and_home_folder():
    home = os.environ["HOME"]
    tmp = tempfile.gettempdir()
    root = os.path.dirname(home)
    assert os.path.basename(root).startswith("dock-test-")
    assert home == os.path.join(root, "home") and os.path.isdir(home)
    assert tmp == os.path.join(root, "tmp") and os.path.isdir(tmp)
    assert os.path.expanduser("~") == home
    assert os.environ["DOCK_REGISTRY_ROOT"].startswith(root + os.sep)
