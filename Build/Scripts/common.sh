# Sourced by the build entry scripts: the checkout root, job count and ccache settings.
# The cache is keyed relative to the checkout, so a fresh clone reuses it.
VT_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
export CCACHE_BASEDIR="$VT_ROOT"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/vantor-ccache}"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
VT_JOBS="${VT_JOBS:-$(nproc)}"
cd "$VT_ROOT"
