"""Results as Python's tools take them: pickled, copied and sent back from a
process pool with every bit, and as pandas and xarray tables and a
notebook's HTML with the numbers of their attributes."""
import copy
import io
import pickle
from concurrent.futures import ProcessPoolExecutor

import numpy as np
import pandas as pd
import pytest

import advect_lab as al

COMPARISONS = [dict(schemes=["upwind", "lax-wendroff"], points=64, profile="sine", courant=c, until=0.5) for c in
               (0.2, 0.4, 0.6, 0.8)]


def compare(keywords):
    return al.compare(**keywords, threads=1)


def same_bits(a, b):
    """Every attribute of two results, to the bit: arrays by their bytes,
    dicts entry by entry, numbers as doubles."""
    if isinstance(a, dict):
        return isinstance(b, dict) and list(a) == list(b) and all(same_bits(a[k], b[k]) for k in a)
    if isinstance(a, np.ndarray):
        return isinstance(b, np.ndarray) and a.dtype == b.dtype and a.shape == b.shape and a.tobytes() == b.tobytes()
    if isinstance(a, float):
        return np.float64(a).tobytes() == np.float64(b).tobytes()
    if isinstance(a, (list, tuple)):
        return len(a) == len(b) and all(same_bits(x, y) for x, y in zip(a, b))
    return a == b


def results():
    return [al.compare(**COMPARISONS[0]), al.stability(schemes="upwind,leapfrog,mc"),
            al.convergence(schemes=["fromm", "superbee"], refinements=3), al.schemes()[-1]]


@pytest.mark.parametrize("result", results(), ids=lambda r: type(r).__name__)
def test_a_pickled_or_copied_result_has_every_bit_of_the_original(result):
    attributes = list(type(result).__annotations__)
    for again in (pickle.loads(pickle.dumps(result)), copy.copy(result), copy.deepcopy(result)):
        assert type(again) is type(result)
        for name in attributes:
            assert same_bits(getattr(again, name), getattr(result, name)), name
        if isinstance(result, al.Comparison):
            assert again.to_csv() == result.to_csv()


def test_a_process_pool_returns_four_comparisons_with_the_bits_of_this_process():
    with ProcessPoolExecutor(max_workers=4) as pool:
        returned = list(pool.map(compare, COMPARISONS))
    for keywords, result in zip(COMPARISONS, returned):
        here = compare(keywords)
        assert result.to_csv() == here.to_csv()
        assert same_bits(result.u, here.u) and same_bits(result.exact, here.exact)


def test_a_comparisons_dataframe_holds_the_numbers_of_comparison_csv():
    r = al.compare(**COMPARISONS[3], outputs=3)
    frame = r.to_dataframe()
    csv = pd.read_csv(io.StringIO(r.to_csv()))
    assert len(frame) == len(csv) == 2 * 4
    for name in r.u:
        rows = frame.loc[name]
        np.testing.assert_array_equal(rows.index, r.measures[name]["time"])
        for measure, values in r.measures[name].items():
            if measure != "time":
                np.testing.assert_array_equal(rows[measure], values)


def test_a_comparisons_dataset_holds_its_levels_and_measures():
    r = al.compare(**COMPARISONS[3])
    data = r.to_xarray()
    assert data.u.dims == ("scheme", "level", "x") and data.u.shape == (2, 5, 64)
    assert same_bits(data.u.sel(scheme="lax-wendroff").values, r.u["lax-wendroff"])
    assert same_bits(data.exact.values, r.exact) and same_bits(data.time.values, r.times)
    assert same_bits(data.l1_error.sel(scheme="upwind").values, r.measures["upwind"]["l1_error"])


def test_the_stability_and_convergence_tables_hold_their_attributes():
    s = al.stability(schemes="upwind,leapfrog,mc")
    frame = s.to_dataframe()
    assert list(frame.index) == s.schemes and list(frame.verdict) == [s.verdict[n] for n in s.schemes]
    data = s.to_xarray()
    assert list(data.scheme.values) == ["upwind", "leapfrog"]
    assert same_bits(data.amplification.sel(scheme="leapfrog").values, s.amplification["leapfrog"])
    c = al.convergence(schemes=["fromm", "superbee"], refinements=3)
    frame = c.to_dataframe()
    np.testing.assert_array_equal(frame.loc["fromm"]["l2_order"], c.orders["fromm"]["l2_order"])
    assert c.to_xarray().l1_error.dims == ("scheme", "points")


def test_the_catalogue_is_a_table_of_a_column_per_field_and_a_row_per_scheme():
    schemes = al.schemes()
    frame = pd.DataFrame(schemes)
    assert list(frame.columns) == list(al.Scheme.__annotations__) == list(al.Scheme._fields)
    assert list(frame.name) == [s.name for s in schemes]
    for row, scheme in zip(frame.to_dict("records"), schemes):
        assert row == scheme._asdict() == {name: getattr(scheme, name) for name in scheme._fields}
    name, title, *_ = schemes[0]
    assert (name, title) == (schemes[0][0], schemes[0].title) and len(schemes[0]) == len(al.Scheme._fields)


@pytest.mark.parametrize("result", results()[:3], ids=lambda r: type(r).__name__)
def test_a_notebook_shows_a_result_as_a_table_naming_each_scheme(result):
    shown = result._repr_html_()
    assert shown.startswith("<table>")
    for title in result.titles.values():
        assert title in shown
