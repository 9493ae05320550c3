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
