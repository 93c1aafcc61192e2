"""The advection lab from Python: the schemes of u_t + a u_x = 0, their
experiments against the exact solution and their analysis, with the bits of
the command line advect_lab.

    schemes()         the scheme catalogue
    march(...)        a scheme on your own array
    compare(...)      one experiment, every scheme against the exact solution
    stability(...)    the growth factor G of each linear scheme, its verdicts
    convergence(...)  one experiment on grids refined by halves, the orders

A value an option cannot take raises OptionError, a ValueError. Every call
takes threads=N, at most N threads for it; without it, ADVECT_LAB_THREADS=N
limits them as it does the command line's, and every core is used where
neither is set. The bits are the same on any number of threads.
"""

import collections.abc

from . import _core
from ._tables import METHODS as _METHODS

__version__ = _core.__version__

# Every public name of the compiled module is the package's, and is named as
# the package's, so that help(), pickle and an editor find it here.
__all__ = sorted(name for name in vars(_core) if not name.startswith("_"))
for _name in __all__:
    _value = getattr(_core, _name)
    try:
        _value.__module__ = __name__
    except (AttributeError, TypeError):
        pass
    globals()[_name] = _value
del _name, _value

for _type, _methods in _METHODS.items():
    for _name, _method in _methods.items():
        _method.__qualname__ = f"{_type}.{_name}"
        setattr(globals()[_type], _name, _method)
del _type, _methods, _name, _method, _METHODS

# The rest of a namedtuple's sequence (in, reversed, index, count) from the
# abstract class's own mixins, which need no more than __getitem__ and __len__.
Scheme._fields = tuple(Scheme.__annotations__)
for _name in ("__contains__", "__reversed__", "index", "count"):
    setattr(Scheme, _name, vars(collections.abc.Sequence)[_name])
collections.abc.Sequence.register(Scheme)
del _name


# The catalogue as a Python function, whose signature inspect and the stubs
# can read, as they read the runs'.
def schemes() -> "List[Scheme]":
    return _core.schemes()


schemes.__doc__ = _core.schemes.__doc__.split("\n", 2)[-1]
