#!/usr/bin/env bash
# Starts the local quote service on a free loopback port, lays out a demo data root that points at it,
# runs the client there and stops the service when the client exits.
#   tools/demo/run.sh [build-dir]      (make run)
# SORVIK_DEMO_CLOCK sets the service's start time of day (default 10:30:00, mid-session).
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$source_dir/build}" && pwd)
root=$build/demo

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "没有图形显示（DISPLAY 未设置），客户端无法在这里打开窗口。" >&2
    echo "主窗口的截图可以这样生成：make screenshots（图片在 build/screenshots/）。" >&2
    exit 1
fi

mkdir -p "$root/data"
cp -rn "$source_dir/data/." "$root/data/"
mkdir -p "$root/data/utils"
cp -f "$build/data/utils/convert" "$root/data/utils/convert" 2>/dev/null || true

port_file=$(mktemp)
"$build/tools/quoted/sorvik-quoted" --port 0 --clock "${SORVIK_DEMO_CLOCK:-10:30:00}" \
    >"$port_file" 2>"$root/quoted.log" &
quoted_pid=$!
trap 'kill "$quoted_pid" 2>/dev/null || true; rm -f "$port_file"' EXIT
for _ in $(seq 1 100); do
    [ -s "$port_file" ] && break
    kill -0 "$quoted_pid" 2>/dev/null || { echo "行情服务未能启动：" >&2; cat "$root/quoted.log" >&2; exit 1; }
    sleep 0.1
done
port=$(head -n1 "$port_file")
[ -n "$port" ] || { echo "行情服务没有报告端口。" >&2; exit 1; }
host="127.0.0.1:$port"

# The server list and every host of the configuration point at this run's port; the rest of the
# configuration (user name, remembered password, proxy) is kept from earlier runs.
printf '%s,sorvik-quoted 演示行情服务器\r\n' "$host" | iconv -f UTF-8 -t GBK >"$root/data/sys/servers.txt"
config=$root/data/sys/config.xml
iconv -f UTF-16 -t UTF-8 "$config" | sed -E "s#127\.0\.0\.1:[0-9]+#$host#g" | iconv -f UTF-8 -t UTF-16 >"$config.new"
mv "$config.new" "$config"

echo "行情服务: http://$host  (用户 demo，密码 demo)"
SORVIK_HOME=$root "$build/sorvik"
