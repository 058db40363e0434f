#!/usr/bin/env bash
# Starts the local quote service on a free loopback port, lays out a demo data root that points at it,
# runs the client there and stops the service when the client exits.
#   tools/demo/run.sh [build-dir]      (make run)
# The market is the latest trading day (today, or the Friday before a weekend), from 13:45:00 on, so the
# charts show most of a session with trading still going on. SORVIK_DEMO_CLOCK=HH:MM:SS and
# SORVIK_DEMO_DATE=YYYYMMDD choose another time and day.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$source_dir/build}" && pwd)
root=$build/demo
quoted=$build/tools/quoted/sorvik-quoted

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "没有图形显示（DISPLAY 未设置），客户端无法在这里打开窗口。" >&2
    echo "主窗口的截图可以这样生成：make screenshots（图片在 build/screenshots/）。" >&2
    exit 1
fi

clock=${SORVIK_DEMO_CLOCK:-13:45:00}
case $(date +%u) in
6) latest=$(date -d yesterday +%Y%m%d) ;;
7) latest=$(date -d '2 days ago' +%Y%m%d) ;;
*) latest=$(date +%Y%m%d) ;;
esac
trade_date=${SORVIK_DEMO_DATE:-$latest}

mkdir -p "$root/data"
cp -rn "$source_dir/data/." "$root/data/"
mkdir -p "$root/data/utils"
cp -f "$build/data/utils/convert" "$root/data/utils/convert" 2>/dev/null || true
# The help pages the build wrote, refreshed on every start.
mkdir -p "$root/help"
cp -f "$build/help/"*.htm "$build/help/"*.css "$root/help/" 2>/dev/null || true

# The ex-rights file of this market, where the data manager would put it after downloading quan.zip:
# the K-line charts show their ex-rights marks and adjust from the first start.
"$quoted" --date "$trade_date" --quan-file "$root/data/sys/quan.dat"

port_file=$(mktemp)
"$quoted" --port 0 --date "$trade_date" --clock "$clock" >"$port_file" 2>"$root/quoted.log" &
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

echo "演示行情：${trade_date:0:4}-${trade_date:4:2}-${trade_date:6:2} 从 $clock 开始实时走动，行情服务 http://$host"
echo "登录：点工具栏上的“登录”按钮，用户名 demo，密码 demo，再点“登录”。"
SORVIK_HOME=$root "$build/sorvik"
