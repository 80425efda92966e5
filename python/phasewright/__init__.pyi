from os import PathLike
from typing import Any, Optional, Union

import numpy as np
import numpy.typing as npt

_Path = Union[str, PathLike[str]]

class Error(Exception):
    """A refusal of the program, carrying its message."""

class Record:
    """A parameter record: the 101 items of a parameter file."""
    def __init__(self) -> None:
        """A record of the defaults."""
    def save(self, path: _Path) -> None:
        """Saves the record as a parameter file (the previous file is kept on failure)."""
    def __getitem__(self, key: str) -> str:
        """The item's text, as `show` prints it."""
    def __setitem__(self, key: str, value: Any) -> None:
        """Sets one item as `set KEY=VALUE` does."""
    def get(self, key: str) -> str:
        """The item's text, as `show` prints it."""
    def set(self, **items: Any) -> dict[str, str]:
        """Sets items as `set KEY=VALUE ...` does: all or none. Returns what was stored
        instead of a value given, by key."""
    def set_items(self, items: dict[str, Any]) -> dict[str, str]:
        """The same as set(), the keys in a dict."""
    @staticmethod
    def keys() -> list[str]:
        """The items' keys in file order."""
    def copy(self) -> "Record":
        """An independent copy."""

def defaults() -> Record:
    """A record of the defaults."""

def load(path: _Path) -> Record:
    """Loads a parameter file; a damaged or missing file raises Error."""

def keys() -> list[str]:
    """The items' keys in file order."""

def design(
    record: Record, calc_filter: bool = False, store: bool = False
) -> dict[str, dict[str, Any]]:
    """The LPLL/DPLL design: {'figures', 'acquisition'} under the keys of `design --json`
    (phase_margin_deg, crossover_hz, zeta, wn_rad_s, f3db_hz; with calc_filter also
    wanted_f3db_hz and designs, and 'filter': the constants the loop uses, as numbers, under
    ka, tau1_s..tau5_s, second_section_fs_hz, second_section_zeta). A None has its reason
    beside it under KEY_reason. With
    store (and calc_filter) the designed entries are kept in the record, as
    `design --calc-filter --save` keeps them in the file."""

def adpll(record: Record, calc_params: bool = False, store: bool = False) -> dict[str, Any]:
    """The ADPLL design: texts 'fH', 'f3db' as `adpll` prints them and numbers 'fh_hz',
    'f3db_hz'; with calc_params also the texts 'M', 'K', 'N' computed for the stored fH, and
    with store those kept in the record as `adpll --calc-params --save` keeps them."""

def components(record: Record) -> dict[str, Any]:
    """The loop filter's parts for the stored C1 (and C4): {'caption', 'values': {part:
    {'computed': float, 'shown': str}}, 'c1_farads', 'c4_farads'}, the parts named with the
    unit of their computed value (r1_ohm, c2_f)."""

def transfer_functions(record: Record) -> dict[str, dict[str, Any]]:
    """F(s) (not for the ADPLL), G(s), H(s) under the keys of `design --tf --json`
    (filter_f, open_loop_g, closed_loop_h): each {'num', 'den'} (float64 coefficients of s,
    highest power first), 'zeros', 'poles' (complex128) and 'gain' (float)."""

def bode(
    record: Record,
    fmin: Optional[str] = None,
    fmax: Optional[str] = None,
    points: Optional[str] = None,
) -> dict[str, Any]:
    """Bode data: float32 arrays f_hz, open_loop_db, open_loop_deg, closed_loop_db,
    closed_loop_deg, and the axis limits under the keys of `bode --json` (f_start_hz,
    f_end_hz, decades, points_total, magnitude_top_db, magnitude_bottom_db, phase_top_deg,
    phase_bottom_deg)."""

def noise(
    record: Record,
    *,
    ref: Optional[float] = None,
    vco_level: Optional[float] = None,
    vco_offset: Optional[float] = None,
    vco_corner: Optional[float] = None,
    vco_floor: Optional[float] = None,
    pd_floor: Optional[float] = None,
    pd_fom: Optional[float] = None,
    profile: Optional[str] = None,
    fref: Optional[float] = None,
    from_hz: Optional[float] = None,
    to_hz: Optional[float] = None,
    points: Optional[float] = None,
    band: Optional[tuple[float, float]] = None,
    temperature: Optional[float] = None,
    opamp_noise: Optional[float] = None,
    opamp_corner: Optional[float] = None,
) -> dict[str, Any]:
    """The phase-noise budget, arguments as `noise` takes its options: the dict of
    `noise --json` (f_ref_hz, n, f_out_hz, band, total, loop_filter, contributors, dominant)
    and 'curves': offset_hz and each source's and the total's dBc/Hz (float64 arrays, -inf
    where a density is zero)."""

def simulate(
    record: Record,
    f_step: bool = False,
    phi_step: bool = False,
    noise: bool = False,
    no_filter: bool = False,
    time: str = "",
    seed: int = 1,
    lock_band: Optional[float] = None,
    linear: bool = False,
    lock_tol: Optional[float] = None,
) -> dict[str, Any]:
    """One run: t_s (float64), the two signals as float32 (ud_v and uf_v; for the ADPLL
    theta_e_deg and delta_f2_hz), with linear=True uf_linear_v (delta_f2_linear_hz), and the
    dicts 'figures' and 'measures' of `simulate --json`."""

def sweep(
    record: Record,
    axes: list[str],
    runs: int = 1,
    seed: int = 1,
    measures: str = "",
    jobs: int = 0,
    f_step: bool = False,
    phi_step: bool = False,
    noise: bool = False,
    no_filter: bool = False,
    time: str = "",
) -> dict[str, Any]:
    """Runs over a grid ('KEY=FROM:TO:COUNT[:log]' per axis) on every core:
    {'rows': structured array (index, point, run, seed, the keys, the measures under the
    CLI's column names: lock_time_s, cycle_slips, final_frequency_error_hz,
    phase_error_rms_deg, locked, NaN where not measured; and ok), 'summary': list of dicts
    per point}."""

def montecarlo(
    record: Record,
    runs: int,
    seed: int = 1,
    measures: str = "",
    jobs: int = 0,
    f_step: bool = False,
    phi_step: bool = False,
    no_filter: bool = False,
    time: str = "",
) -> dict[str, Any]:
    """Noisy runs, each from its own seed, on every core: {'rows', 'summary'} as sweep()."""
