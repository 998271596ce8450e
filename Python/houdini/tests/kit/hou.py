"""A stand-in for Houdini's hou module.

Nodes are registered by path with parameter values, raw texts and inputs;
every lookup and parameter read is appended to `reads`, so tests can check
which parameters a reader touched and in which order.
"""


class Error(Exception):
    pass


class OperationFailed(Error):
    pass


reads = []
_nodes = {}


def reset():
    del reads[:]
    _nodes.clear()


def _value(value):
    if isinstance(value, BaseException):
        raise value
    return value


class NodeType(object):
    def __init__(self, name):
        self._name = name

    def name(self):
        return self._name


class Parm(object):
    def __init__(self, node, name):
        self._node = node
        self._name = name

    def _raw(self):
        node = self._node
        if self._name in node.raw:
            return _value(node.raw[self._name])
        return _value(node.parms[self._name])

    def unexpandedString(self):
        reads.append(("unexpandedString", self._node.path(), self._name))
        raw = self._raw()
        if not isinstance(raw, str):
            raise OperationFailed("Parameter is not a string: " + self._name)
        return raw

    def rawValue(self):
        reads.append(("rawValue", self._node.path(), self._name))
        return str(self._raw())


class Node(object):
    def __init__(self, path, type_name, parms, raw, inputs):
        self._path = path
        self._type = NodeType(type_name)
        self.parms = dict(parms or {})
        self.raw = dict(raw or {})
        self.input_nodes = list(inputs)

    def path(self):
        return self._path

    def type(self):
        return self._type

    def inputs(self):
        return tuple(self.input_nodes)

    def evalParm(self, name):
        reads.append(("evalParm", self._path, name))
        if name not in self.parms:
            raise OperationFailed("Invalid parameter name: " + name)
        return _value(self.parms[name])

    def parm(self, name):
        reads.append(("parm", self._path, name))
        if name not in self.parms:
            return None
        return Parm(self, name)

    def __repr__(self):
        return "<hou.Node %s>" % self._path


# A walk over the network that never ends shows up as a failure, not a hang.
LOOKUP_LIMIT = 10000


def node(path):
    reads.append(("node", path, None))
    if len(reads) > LOOKUP_LIMIT:
        raise RuntimeError("too many node lookups: a walk that does not end?")
    return _nodes.get(path)


# Test helpers, not part of Houdini's API.

def make_node(path, type_name="null", parms=None, raw=None, inputs=(), registered=True):
    """A node with parameter values, raw texts and inputs. An unregistered
    node exists (it can be wired as an input) but hou.node cannot find it."""
    created = Node(path, type_name, parms, raw, inputs)
    if registered:
        _nodes[path] = created
    return created


def evaluated(path):
    """Names of the parameters evaluated on the node at path, in order."""
    return [name for call, at, name in reads if call == "evalParm" and at == path]


def looked_up():
    """Paths passed to hou.node, in order."""
    return [at for call, at, name in reads if call == "node"]
