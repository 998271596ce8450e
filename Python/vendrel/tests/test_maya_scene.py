import pytest

from vendrel import maya_scene
from vendrel.maya_scene import MayaScene

WORKSPACE = "/projects/shot010"


def attributes(values):
    return lambda name: values[name]


@pytest.fixture
def scene(maya_scripts):
    cmds, mel = maya_scripts
    cmds.answer("workspace", lambda *args, **kwargs: WORKSPACE if kwargs == {"q": True, "fullName": True}
                else rules[kwargs["fileRuleEntry"]])
    cmds.answer("getAttr", attributes({"defaultRenderGlobals.currentRenderer": "arnold"}))
    rules = {"images": "images"}
    instance = MayaScene()
    instance.rules = rules
    return instance


def test_the_constructor_reads_workspace_and_renderer(scene, maya_scripts):
    assert (scene.workspace, scene.current_render) == (WORKSPACE, "arnold")
    assert maya_scripts[0].calls == [
        ("workspace", (), {"q": True, "fullName": True}),
        ("getAttr", ("defaultRenderGlobals.currentRenderer",), {}),
    ]


@pytest.mark.parametrize("renderer, expected", [("vray", (1280, 720)), ("arnold", (1920, 1080)), ("Vray", (1920, 1080))])
def test_resolution_follows_the_renderer(scene, maya_scripts, renderer, expected):
    maya_scripts[0].answer("getAttr", attributes({
        "vraySettings.width": 1280.0, "vraySettings.height": 720.0,
        "defaultResolution.width": 1920, "defaultResolution.height": 1080}))
    scene.current_render = renderer
    assert (scene.get_rend_width(), scene.get_rend_height()) == expected


@pytest.mark.parametrize("rule, expected", [
    ("images", WORKSPACE + "/images"),
    ("renders\\beauty", WORKSPACE + "/renders/beauty"),
    ("/mnt/farm/out", "/mnt/farm/out"),
    ("", WORKSPACE + "/images"),
    (None, WORKSPACE + "/images"),
])
def test_output_folder_rules(scene, rule, expected):
    scene.rules["images"] = rule
    assert scene.get_rend_out_path() == expected


@pytest.mark.parametrize("source, expected", [
    ("/data/a.mb", WORKSPACE + "//data/a.mb"),
    ("scenes/a.mb", WORKSPACE + "/scenes/a.mb"),
    (WORKSPACE + "/scenes/a.mb", WORKSPACE + "/scenes/a.mb"),
    ("C:/x", "C:/x"),
    ("//srv/x", "//srv/x"),
    ("\\\\srv\\x", "\\\\srv\\x"),
])
def test_to_absolute(scene, source, expected):
    assert scene.to_absolute(source) == expected
    assert scene.to_absolute(source=source) == expected


def test_to_absolute_of_a_single_character_raises(scene):
    with pytest.raises(IndexError):
        scene.to_absolute("a")


@pytest.mark.parametrize("about, as_float, float_version, expected", [
    ("2022", False, None, 2022),
    ("2024 Update 1", False, None, 2024),
    (None, True, 2023.5, 2023),
])
def test_maya_version(maya_scripts, about, as_float, float_version, expected):
    cmds, mel = maya_scripts
    cmds.answer("about", about)
    mel.answer("eval", lambda text: {"getApplicationVersionAsFloat()": float_version}[text])
    assert MayaScene.get_maya_version(as_float) == expected
    assert MayaScene.get_maya_version(is_float=as_float) == expected


def test_maya_version_with_a_decimal_word_raises(maya_scripts):
    maya_scripts[0].answer("about", "2022.5")
    with pytest.raises(ValueError):
        MayaScene.get_maya_version()


@pytest.mark.parametrize("text, expected", [
    ("5.20.02", 52002), ("3.60.04", 36004), ("6.2", 62), ("5.10.01.3", 51001), ("", -1)])
def test_vray_version(maya_scripts, text, expected):
    maya_scripts[1].answer("eval", lambda command: {'vray "version"': text}[command])
    assert MayaScene.get_vray_version() == expected


def test_plugin_versions_and_their_fallback(scene, maya_scripts):
    cmds = maya_scripts[0]
    versions = {"mtoa": "5.3.1"}

    def plugin_info(name, query, version):
        assert (query, version) == (True, True)
        if name not in versions:
            raise RuntimeError("plug-in not loaded")
        return versions[name]

    cmds.answer("pluginInfo", plugin_info)
    assert scene.get_arnold_version() == "5.3.1"
    assert scene.get_redshift_version() == "-1"
    assert MayaScene.get_plugin_version("mtoa") == "5.3.1"


@pytest.mark.parametrize("setup_enabled, include_all, expected", [
    ("1", 1, 1), (1, 0, 0), (0, 1, 0), ("x", 1, 0), (1, RuntimeError("no var"), 0)])
def test_light_setting(maya_scripts, setup_enabled, include_all, expected):
    def option_var(q):
        answer = {"renderSetupEnable": setup_enabled, "renderSetup_includeAllLights": include_all}[q]
        if isinstance(answer, Exception):
            raise answer
        return answer

    maya_scripts[0].answer("optionVar", option_var)
    assert MayaScene.get_light_setting() == expected


@pytest.mark.parametrize("attribute, method", [
    ("defaultRenderGlobals.startFrame", MayaScene.get_start_frame),
    ("defaultRenderGlobals.endFrame", MayaScene.get_end_frame),
    ("defaultRenderGlobals.byFrameStep", MayaScene.get_frame_step),
])
@pytest.mark.parametrize("value, expected", [(12.9, "12"), (-0.5, "0"), (1001.0, "1001")])
def test_frame_values_are_truncated_integers(maya_scripts, attribute, method, value, expected):
    maya_scripts[0].answer("getAttr", attributes({attribute: value}))
    assert method() == expected


def test_pass_through_readers(maya_scripts):
    cmds, mel = maya_scripts
    cmds.answer("ls", lambda type: ["perspShape", "camShape"] if type == "camera" else None)
    mel.answer("eval", lambda text: ["defaultRenderLayer", "rs_a"] if text == "listConnections renderLayerManager.renderLayerId" else None)
    cmds.answer("file", lambda query, **kwargs: {"modified": False, "sceneName": "/p/scenes/a.mb"}[list(kwargs)[0]])
    assert MayaScene.get_cameras() == ["perspShape", "camShape"]
    assert MayaScene.get_layers() == ["defaultRenderLayer", "rs_a"]
    assert MayaScene.has_saved_scene() is True
    assert MayaScene.get_scene_filename() == "a.mb"
    assert MayaScene.get_scene_filename(full_path=True) == "/p/scenes/a.mb"


def test_class_surface():
    assert MayaScene.get_light_setting.__annotations__ == {"return": "int"}
    assert MayaScene.render_setup_enable.__annotations__ == {"return": "int"}
    assert MayaScene.get_layers.__annotations__ == {}
    for name in ("__init__", "has_saved_scene", "get_maya_version", "to_absolute"):
        assert getattr(MayaScene, name).__doc__ is None
    assert MayaScene.get_plugin_version.__doc__ == "\n        获取插件版本\n        :param plugin_name: 插件名称\n        :return: string\n        "
    assert MayaScene.get_frames_type.__doc__.splitlines()[2:5] == [
        "        1-100       -> 1", "        1-10,55     -> 2", "        1-100:2     -> 3"]
    public = sorted(name for name in vars(maya_scene) if not name.startswith("_"))
    assert public == ["MayaScene", "cmds", "mel", "os", "re"]
