# The guide's site: the pages are plain Markdown (they read as they are on
# any forge), built by Debian's Sphinx with MyST and the furo theme, offline.
# The docs target builds it with warnings as errors, so that a link to a page
# or a heading that does not exist stops the build.
project = "Advection experiments"
extensions = ["myst_parser"]
source_suffix = {".md": "markdown"}
root_doc = "index"
# Headings h1 to h3 get anchors, so that a link such as
# `lab.md#memory-and-threads` is checked like one to a page.
myst_heading_anchors = 3
myst_enable_extensions = ["dollarmath"]
html_theme = "furo"
html_title = "Advection experiments"
# No page asks a server for anything: no search index fetched from elsewhere,
# no fonts, no analytics.
html_permalinks = True
html_copy_source = False
html_show_sourcelink = False
nitpicky = True
exclude_patterns = ["_build"]
