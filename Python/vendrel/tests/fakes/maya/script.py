"""Scripted answers of a fake Maya command module, and the calls it received."""


class CommandScript(object):

    def __init__(self, module_name):
        self.module_name = module_name
        self.calls = []
        self.answers = {}

    def reset(self):
        del self.calls[:]
        self.answers.clear()

    def answer(self, command, answer):
        """answer: a value, an exception to raise, or a callable given the call's arguments."""
        self.answers[command] = answer

    def commands(self):
        return [call[0] for call in self.calls]

    def run(self, command, args, kwargs):
        self.calls.append((command, args, kwargs))
        if command not in self.answers:
            raise RuntimeError("%s.%s has no scripted answer" % (self.module_name, command))
        answer = self.answers[command]
        if isinstance(answer, BaseException):
            raise answer
        if callable(answer):
            return answer(*args, **kwargs)
        return answer


def command_module_getattr(script):
    def module_getattr(name):
        if name.startswith("__"):
            raise AttributeError(name)
        return lambda *args, **kwargs: script.run(name, args, kwargs)
    return module_getattr
