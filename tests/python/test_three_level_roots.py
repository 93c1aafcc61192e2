"""Both roots of a three-level scheme's G in the module, the physical one and
the parasitic one, against the closed forms of the schemes' characteristic
equations on the mode u_j^n = G^n e^{ij theta}, stable and unstable c alike:
leapfrog's G^2 + 2 i c sin(theta) G - 1 = 0, and the rhombus scheme's
G^2 - beta (1 - e^{-i theta}) G - e^{-i theta} = 0 with beta = 1 - 2c."""
import numpy as np
import pytest

import advect_lab as al


def quadratic_roots(b, c):
    """The two roots of G^2 + b G + c = 0."""
    root = np.sqrt(b * b - 4 * c + 0j)
    return (-b + root) / 2, (-b - root) / 2


CLOSED_FORMS = {
    "leapfrog": lambda c, theta: quadratic_roots(2j * c * np.sin(theta), -1.0 + 0j),
    "rhombus": lambda c, theta: quadratic_roots(-(1 - 2 * c) * (1 - np.exp(-1j * theta)), -np.exp(-1j * theta)),
}


def three_level_schemes():
    return [scheme.name for scheme in al.schemes() if scheme.levels == 3 and scheme.linear]


def test_every_three_level_scheme_has_its_closed_form_here():
    assert sorted(three_level_schemes()) == sorted(CLOSED_FORMS)


@pytest.mark.parametrize("courant", [0.3, 0.8, 1.2])
@pytest.mark.parametrize("scheme", sorted(CLOSED_FORMS))
def test_both_roots_of_g_are_the_closed_forms_at_every_theta(scheme, courant):
    s = al.stability(schemes=[scheme], courant=courant)
    G = s.G[scheme]
    assert G.shape == (s.theta.size, 2)
    first, second = CLOSED_FORMS[scheme](courant, s.theta)
    # The roots in either order: they may cross where c makes them meet.
    as_given = np.maximum(abs(G[:, 0] - first), abs(G[:, 1] - second))
    swapped = np.maximum(abs(G[:, 0] - second), abs(G[:, 1] - first))
    assert np.minimum(as_given, swapped).max() < 1e-12
    # Each root counts in the largest |G|: a parasitic root that grows is the
    # instability.
    assert np.allclose(s.amplification[scheme], np.maximum(abs(first), abs(second)), rtol=0, atol=1e-12)
