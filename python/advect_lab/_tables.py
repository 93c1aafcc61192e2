"""The results as the tables of pandas and xarray, and as a notebook shows
them: methods of Comparison, Stability and Convergence, made from their
attributes alone, so that a pickled result gives the same tables. pandas and
xarray are imported when a method asks for them: the package needs neither.
A Scheme is a row as a namedtuple is, so that pandas.DataFrame(schemes())
has a column per field."""

import html


def _pandas():
    import pandas

    return pandas


def _xarray():
    import xarray

    return xarray


def _html_table(caption, columns, rows):
    head = "".join(f"<th>{html.escape(str(c))}</th>" for c in columns)
    body = "".join("<tr>" + "".join(f"<td>{html.escape(_cell(v))}</td>" for v in row) + "</tr>" for row in rows)
    return (f"<table><caption>{html.escape(caption)}</caption><thead><tr>{head}</tr></thead>"
            f"<tbody>{body}</tbody></table>")


def _cell(value):
    return f"{value:.6g}" if isinstance(value, float) else str(value)


# Comparison

def comparison_to_dataframe(self) -> "pandas.DataFrame":
    """comparison.csv as a pandas DataFrame: one row per scheme and output
    time, indexed by both, every measure a column."""
    pandas = _pandas()
    frames = [pandas.DataFrame(dict(scheme=name, **measures)) for name, measures in self.measures.items()]
    return pandas.concat(frames, ignore_index=True).set_index(["scheme", "time"])


def comparison_to_xarray(self) -> "xarray.Dataset":
    """The run as an xarray Dataset: u (scheme, level, x), exact (level, x)
    and every measure (scheme, level), with the output levels' times."""
    xarray = _xarray()
    names = list(self.u)
    coords = dict(scheme=names, level=self.levels, x=self.x, time=("level", self.times))
    variables = dict(u=(("scheme", "level", "x"), [self.u[n] for n in names]), exact=(("level", "x"), self.exact))
    for measure in next(iter(self.measures.values()), {}):
        if measure != "time":
            variables[measure] = (("scheme", "level"), [self.measures[n][measure] for n in names])
    return xarray.Dataset(variables, coords=coords, attrs=dict(caption=self.caption, steps=self.steps,
                                                               time_step=self.time_step, end_time=self.end_time))


def comparison_repr_html(self) -> str:
    columns = ["scheme", "L1 error", "L2 error", "largest error", "total variation"]
    rows = [[self.titles[n], m["l1_error"][-1], m["l2_error"][-1], m["largest_error"][-1], m["total_variation"][-1]]
            for n, m in self.measures.items()]
    return _html_table(f"{self.caption}: at t = {self.end_time:g}", columns, rows)


# Stability

def stability_to_dataframe(self) -> "pandas.DataFrame":
    """Each scheme's verdict, largest |G| and where, and stable range, a row
    per scheme."""
    pandas = _pandas()
    return pandas.DataFrame(
        dict(title=[self.titles[n] for n in self.schemes], verdict=[self.verdict[n] for n in self.schemes],
             largest_amplification=[self.largest_amplification.get(n, float("nan")) for n in self.schemes],
             at_theta=[self.at_theta.get(n, float("nan")) for n in self.schemes],
             stable_courant_max=[self.stable_courant_max[n] for n in self.schemes],
             stable_range=[self.stable_range[n] for n in self.schemes]),
        index=pandas.Index(self.schemes, name="scheme"))


def stability_to_xarray(self) -> "xarray.Dataset":
    """|G| and the phase speed of each linear scheme against theta, as an
    xarray Dataset (scheme, theta)."""
    xarray = _xarray()
    names = list(self.amplification)
    return xarray.Dataset(
        dict(amplification=(("scheme", "theta"), [self.amplification[n] for n in names]),
             phase_speed=(("scheme", "theta"), [self.phase_speed[n] for n in names])),
        coords=dict(scheme=names, theta=self.theta), attrs=dict(courant=self.courant))


def stability_repr_html(self) -> str:
    rows = [[self.titles[n], self.verdict[n], self.largest_amplification.get(n, ""), self.stable_range[n]]
            for n in self.schemes]
    return _html_table(f"stability at c = {self.courant:g}", ["scheme", "verdict", "largest |G|", "stable range"], rows)


# Convergence

def convergence_to_dataframe(self) -> "pandas.DataFrame":
    """convergence.csv as a pandas DataFrame: one row per scheme and grid,
    indexed by the scheme and the grid's points, its errors and orders."""
    pandas = _pandas()
    frames = [pandas.DataFrame(dict(scheme=name, points=self.points, grid_spacing=self.grid_spacing,
                                    **self.errors[name], **self.orders[name]))
              for name in self.schemes]
    return pandas.concat(frames, ignore_index=True).set_index(["scheme", "points"])


def convergence_to_xarray(self) -> "xarray.Dataset":
    """The errors and orders as an xarray Dataset (scheme, points)."""
    xarray = _xarray()
    names = list(self.schemes)
    variables = {}
    for table in (self.errors, self.orders):
        for column in table[names[0]]:
            variables[column] = (("scheme", "points"), [table[n][column] for n in names])
    return xarray.Dataset(variables, coords=dict(scheme=names, points=self.points,
                                                 grid_spacing=("points", self.grid_spacing)),
                          attrs=dict(caption=self.caption))


def convergence_repr_html(self) -> str:
    rows = [[self.titles[n], self.errors[n]["l1_error"][-1], self.orders[n]["l1_order"][-1],
             self.orders[n]["l2_order"][-1]] for n in self.schemes]
    return _html_table(f"{self.caption}: on J = {self.points[-1]}", ["scheme", "L1 error", "L1 order", "L2 order"],
                       rows)


# Scheme: the sequence of its fields' values in the order of its
# attributes, with _fields and _asdict, which pandas reads as a namedtuple's.

def scheme_asdict(self) -> "Dict[str, Any]":
    """The fields by name, in their order, as a namedtuple's _asdict gives them."""
    return {name: getattr(self, name) for name in self._fields}


def scheme_iter(self) -> "Iterator[Any]":
    return (getattr(self, name) for name in self._fields)


def scheme_len(self) -> int:
    return len(self._fields)


def scheme_getitem(self, index: "Union[int, slice]") -> "Any":
    return tuple(self)[index]


METHODS = {
    "Comparison": dict(to_dataframe=comparison_to_dataframe, to_xarray=comparison_to_xarray,
                       _repr_html_=comparison_repr_html),
    "Stability": dict(to_dataframe=stability_to_dataframe, to_xarray=stability_to_xarray,
                      _repr_html_=stability_repr_html),
    "Convergence": dict(to_dataframe=convergence_to_dataframe, to_xarray=convergence_to_xarray,
                        _repr_html_=convergence_repr_html),
    "Scheme": dict(_asdict=scheme_asdict, __iter__=scheme_iter, __len__=scheme_len, __getitem__=scheme_getitem),
}
