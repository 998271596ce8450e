# -*- coding: utf-8 -*-
import os
import re
import maya.mel as mel
import maya.cmds as cmds

_RANGE = r"(-?\d+)-(-?\d+)"


def _count_distinct_frames(spans):
    # Frames covered by the inclusive spans, overlaps counted once, without
    # listing the frames themselves.
    total = 0
    low = high = None
    for start, end in sorted(spans):
        if high is None or start > high:
            if high is not None:
                total += high - low + 1
            low, high = start, end
        elif end > high:
            high = end
    if high is not None:
        total += high - low + 1
    return total


class MayaScene(object):

    def __init__(self):
        self.workspace = cmds.workspace(q=True, fullName=True)
        self.current_render = self.get_current_render()

    @staticmethod
    def has_saved_scene():
        return not cmds.file(query=True, modified=True)

    @staticmethod
    def get_current_render():
        """
        获取当前渲染器
        mayaSoftware/mayaHardware/mayaHardware2/mayaVector/turtle/arnold/vray
        @return:
        """
        return cmds.getAttr("defaultRenderGlobals.currentRenderer")

    def get_light_setting():
        """
        1是启用默认添加灯光到所有层
        0是禁止默认添加灯光到所有层
        """
        result = 0
        try:
            if MayaScene.render_setup_enable() == 1:
                result = int(cmds.optionVar(q="renderSetup_includeAllLights"))
        except Exception:
            pass
        return result
    get_light_setting.__annotations__ = {"return": "int"}
    get_light_setting = staticmethod(get_light_setting)

    def render_setup_enable():
        """
        1-渲染设定
        0-传统渲染层
        """
        return int(cmds.optionVar(q="renderSetupEnable"))
    render_setup_enable.__annotations__ = {"return": "int"}
    render_setup_enable = staticmethod(render_setup_enable)

    @staticmethod
    def get_layers():
        """
        获取渲染层
        @return:
        """
        return mel.eval("listConnections renderLayerManager.renderLayerId")

    @staticmethod
    def get_cameras():
        """
        获取全部渲染相机(shape)
        @return:
        """
        return cmds.ls(type="camera")

    @staticmethod
    def get_start_frame():
        """
        获取开始帧
        @return:
        """
        return str(int(cmds.getAttr("defaultRenderGlobals.startFrame")))

    @staticmethod
    def get_end_frame():
        """
        获取结束帧
        @return:
        """
        return str(int(cmds.getAttr("defaultRenderGlobals.endFrame")))

    @staticmethod
    def get_frame_step():
        """
        获取隔帧
        @return:
        """
        return str(int(cmds.getAttr("defaultRenderGlobals.byFrameStep")))

    @staticmethod
    def get_frames_type(render_frames):
        """
        获取渲染帧类型
        1-100       -> 1
        1-10,55     -> 2
        1-100:2     -> 3
        """
        frames_type = -1
        frames_count = 0
        if re.match(_RANGE + "$", render_frames):
            start, end = re.findall(_RANGE, render_frames)[0]
            count = int(end) - int(start) + 1
            if count > 0:
                frames_type = 1
                frames_count = count
        if frames_type != 1:
            try:
                spans = []
                for segment in render_frames.split(","):
                    if re.match(_RANGE + "$", segment):
                        start, end = re.findall(_RANGE, segment)[0]
                        if int(end) >= int(start):
                            spans.append((int(start), int(end)))
                    else:
                        frame = int(segment)
                        spans.append((frame, frame))
                if spans:
                    frames_type = 2
                    frames_count = _count_distinct_frames(spans)
            except Exception:
                pass
        if re.match(_RANGE + r":(\d+)", render_frames):
            start, end = re.findall(_RANGE + r":\d+", render_frames)[0]
            step = re.findall(r":(\d+)", render_frames)[0]
            count = (int(end) - int(start) + 1) // int(step)
            if count > 0:
                frames_type = 3
                frames_count = count
        return frames_type, frames_count

    def get_rend_width(self):
        """
        获取渲染宽度
        @return:
        """
        if self.current_render == "vray":
            return int(cmds.getAttr("vraySettings.width"))
        return int(cmds.getAttr("defaultResolution.width"))

    def get_rend_height(self):
        """
        获取渲染高度
        @return:
        """
        if self.current_render == "vray":
            return int(cmds.getAttr("vraySettings.height"))
        return int(cmds.getAttr("defaultResolution.height"))

    def get_rend_out_path(self):
        """
        获取渲染输出路径
        @return:
        """
        images = cmds.workspace(fileRuleEntry="images")
        if images:
            if os.path.isabs(images):
                folder = images
            else:
                folder = os.path.join(self.workspace, images)
        else:
            folder = os.path.join(self.workspace, "images")
        return folder.replace("\\", "/")

    @staticmethod
    def get_scene_filename(full_path=False):
        """
        获取场景路径
        @param full_path:全路径?
        @return:
        """
        filepath = cmds.file(query=True, sceneName=True)
        if full_path:
            return filepath
        return os.path.basename(filepath)

    @staticmethod
    def get_maya_version(is_float=False):
        if is_float:
            version = mel.eval("getApplicationVersionAsFloat()")
        else:
            version = cmds.about(version=True).split(" ")[0]
        return int(version)

    @staticmethod
    def get_plugin_version(plugin_name):
        """
        获取插件版本
        :param plugin_name: 插件名称
        :return: string
        """
        try:
            return cmds.pluginInfo(plugin_name, query=True, version=True)
        except Exception:
            return "-1"

    def get_arnold_version(self):
        """
        arnold版本
        :return: string
        """
        return self.get_plugin_version("mtoa")

    @staticmethod
    def get_vray_version():
        """
        vray版本
        return int 五位数版本号
        """
        version_str = str(mel.eval('vray "version"'))
        if version_str == "":
            return -1
        return int("".join(version_str.split(".")[:3]))

    def get_redshift_version(self):
        """
        redshift版本
        :return: string
        """
        return self.get_plugin_version("redshift4maya")

    def to_absolute(self, source):
        if (source.startswith(self.workspace) or source[1] == ":"
                or source.startswith("\\\\") or source.startswith("//")):
            return source
        return self.workspace + "/" + source
