"""What an editor completes, from the package's stubs alone: jedi, as
IPython and the editors use it, offers every keyword of al.compare( with its
type, and every attribute of its result after r."""
import inspect

import jedi
import pytest

import advect_lab as al


def completions(source):
    return {c.name: c for c in jedi.Script(source).complete()}


@pytest.mark.parametrize("name", ["compare", "march", "stability", "convergence"])
def test_the_keywords_of_a_call_are_completed_as_its_signature_has_them(name):
    keywords = [p for p in inspect.signature(getattr(al, name)).parameters.values()
                if p.kind is inspect.Parameter.KEYWORD_ONLY]
    offered = completions(f"import advect_lab as al\nal.{name}(")
    assert {f"{p.name}=" for p in keywords} <= set(offered)
    assert "threads=" in offered


@pytest.mark.parametrize("call, result", [("compare()", al.Comparison), ("stability()", al.Stability),
                                          ("convergence()", al.Convergence), ("schemes()[0]", al.Scheme)])
def test_the_attributes_of_a_result_are_completed_with_their_types(call, result):
    offered = completions(f"import advect_lab as al\nr = al.{call}\nr.")
    attributes = set(result.__annotations__)
    assert attributes and attributes <= set(offered)
    attributes_seen = {name for name in attributes if offered[name].type == "statement"}
    assert attributes_seen == attributes


def test_every_function_of_the_package_has_a_signature():
    for name in al.__all__:
        value = getattr(al, name)
        if callable(value) and not isinstance(value, type):
            assert inspect.signature(value).return_annotation is not inspect.Signature.empty, name
