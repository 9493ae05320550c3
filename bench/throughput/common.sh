# Sourced by run.sh and compare.sh: the sizes to run, the feeder, and the
# summary. Each result line is "PROGRAM KIND BYTES bytes: ..." as feed prints
# it after the program's name.

# The sizes from the arguments, or the default pair.
throughput_sizes() {
  sizes=("$@")
  [ ${#sizes[@]} -gt 0 ] || sizes=(2000000 20000000)
}

# Builds the feeder into the file $1.
throughput_feed() {
  g++ -O2 -std=c++20 -fexec-charset=GBK -o "$1" "$here/feed.cpp" -lX11 -lXext -lutil -lpthread
}

# Medians per program, kind and size of the result lines on stdin: MB/s (for
# cat: bytes over the writing time) and CPU seconds per MB; beside them the
# best rate, the run least disturbed by whatever else shares the cores.
throughput_summary() {
  awk '
  { key = $1 ", median " $2 " " $3; rate = $13
    if ($1 == "cat") for (i = 1; i < NF; i++) if ($i == "after") rate = $3 / substr($(i + 1), 1) / 1e6
    if (rate + 0 > best[key] + 0) best[key] = rate
    mb[key] = mb[key] " " rate; cpu[key] = cpu[key] " " substr($19, 2); keys[key] = 1 }
  function median(list,   a, n, i, j, t) {
    n = split(list, a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  END { for (k in keys) printf "%s bytes: %.1f MB/s, %.3f CPU s/MB, best %.1f MB/s\n", k, median(mb[k]), median(cpu[k]), best[k] }' | sort
}

# lumi / cat of every pair of result lines on stdin (the lines end in "pair
# N"), per kind and size: each ratio in the order of the pairs, their median,
# and the lowest and highest.
throughput_pairs() {
  awk '
  { rate = $13
    if ($1 == "cat") for (i = 1; i < NF; i++) if ($i == "after") rate = $3 / substr($(i + 1), 1) / 1e6
    key = $2 " " $3; pair = $NF
    if ($1 == "cat") cat[key, pair] = rate; else lumi[key, pair] = rate
    if (!(key in seen)) { seen[key] = 1; order[++nkeys] = key }
    if (pair > npairs[key]) npairs[key] = pair }
  function median(a, n,   b, i, j, t) {
    for (i = 1; i <= n; i++) b[i] = a[i]
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (b[j] < b[i]) { t = b[i]; b[i] = b[j]; b[j] = t }
    return n % 2 ? b[(n + 1) / 2] : (b[n / 2] + b[n / 2 + 1]) / 2
  }
  END {
    for (k = 1; k <= nkeys; k++) {
      key = order[k]; n = 0; list = ""; lo = 1e9; hi = 0
      for (p = 1; p <= npairs[key]; p++) {
        if (!((key, p) in cat) || !((key, p) in lumi) || cat[key, p] <= 0) continue
        r = lumi[key, p] / cat[key, p]; ratio[++n] = r; list = list sprintf(" %.2f", r)
        if (r < lo) lo = r; if (r > hi) hi = r
      }
      if (n) printf "lumi / cat, %s bytes:%s; median %.2f, lowest %.2f, highest %.2f\n", key, list, median(ratio, n), lo, hi
    }
  }'
}
