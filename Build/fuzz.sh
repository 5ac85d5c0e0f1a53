#!/bin/sh
# Builds the fuzz preset and runs every fuzzer for the given number of seconds (default 60).
# Findings land in build/fuzz/Findings/<fuzzer>; corpora are kept in build/fuzz/Corpus/<fuzzer>.
# A fuzzer with checked-in seeds (Engine/Source/Runtime/<Module>/Fuzz/Seeds/<fuzzer>, or
# Engine/Source/Runtime/Online/<Module>/Fuzz/Seeds/<fuzzer>) also reads them; new inputs go
# to the corpus only.
set -eu
SECONDS_PER_FUZZER=${1:-60}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD="$ROOT/build/fuzz"

cmake --preset fuzz -S "$ROOT" >/dev/null
cmake --build "$BUILD" -j 4

# Fuzzers that can write their own starting corpus do so before they run.
if [ -x "$BUILD/Fuzzers/PackageLoadFuzzer" ]; then
    "$BUILD/Fuzzers/PackageLoadFuzzer" -write_seeds="$BUILD/Corpus/PackageLoadFuzzer" >/dev/null
fi

STATUS=0
for FUZZER in "$BUILD"/Fuzzers/*; do
    [ -x "$FUZZER" ] || continue
    NAME=$(basename "$FUZZER")
    mkdir -p "$BUILD/Corpus/$NAME" "$BUILD/Findings/$NAME"
    SEEDS=""
    for DIR in "$ROOT"/Engine/Source/Runtime/*/Fuzz/Seeds/"$NAME" "$ROOT"/Engine/Source/Runtime/Online/*/Fuzz/Seeds/"$NAME"; do
        [ -d "$DIR" ] && SEEDS="$DIR"
    done
    echo "== $NAME for $SECONDS_PER_FUZZER s"
    # $SEEDS is empty or one folder without blanks.
    # shellcheck disable=SC2086
    if ! "$FUZZER" -max_total_time="$SECONDS_PER_FUZZER" -rss_limit_mb=2048 -max_len=65536 \
        -artifact_prefix="$BUILD/Findings/$NAME/" "$BUILD/Corpus/$NAME" $SEEDS; then
        echo "== $NAME found a fault: see $BUILD/Findings/$NAME" >&2
        STATUS=1
    fi
done
exit $STATUS
