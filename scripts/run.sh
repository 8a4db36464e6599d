#!/usr/bin/env bash
# Installs what is needed, builds the release configuration, lays out the demo's databases (the
# instrument master), starts the test host (the exchange's side of both markets on 127.0.0.1,
# ports chosen at run time) and starts the terminal with a connection profile per market
# pointing at it. The test host stops when the terminal ends.
#
# The demo keeps its settings, databases and logs apart from a real installation, in
# $KZ_DEMO_DIR (default ~/.kovazora-demo): the settings store is
# $KZ_DEMO_DIR/config/KOVAZORA/registry.ini and drive C is $KZ_DEMO_DIR/data.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release

demo="${KZ_DEMO_DIR:-$HOME/.kovazora-demo}"
mkdir -p "$demo/config/KOVAZORA" "$demo/data"
demo="$(cd "$demo" && pwd)"
# The demo exchange's instrument master in drive C's database folder, as an installation medium
# brings it (docs/instruments.md); an existing database keeps its records and only gains what is
# missing.
if ! ./build/release/tools/testhost/kz_testhost --lay-out "$demo/data"; then
  echo "run.sh: the demo's databases could not be laid out in $demo/data" >&2
  exit 1
fi
ports="$demo/testhost.ports"
rm -f "$ports"

# KZ_DEMO_FEED_MS: the period of the demo's market data in milliseconds (0 stops it).
feed="${KZ_DEMO_FEED_MS:-1000}"
case "$feed" in ''|*[!0-9]*) echo "run.sh: KZ_DEMO_FEED_MS takes a number of milliseconds" >&2; exit 2 ;; esac
# The demo exchange keeps its day in the demo folder: started again there on the same date, it
# carries on with the books, orders and trades the terminal already knows.
./build/release/tools/testhost/kz_testhost --port-file "$ports" --feed "$feed" --day "$demo" >"$demo/testhost.log" 2>&1 &
host_pid=$!
stop_host() {
  if kill -0 "$host_pid" 2>/dev/null; then
    kill "$host_pid" 2>/dev/null || true
    wait "$host_pid" 2>/dev/null || true
  fi
}
trap stop_host EXIT
trap 'exit 130' INT TERM

for _ in $(seq 1 100); do
  [ -s "$ports" ] && break
  if ! kill -0 "$host_pid" 2>/dev/null; then
    echo "run.sh: the test host did not start:" >&2
    cat "$demo/testhost.log" >&2
    exit 1
  fi
  sleep 0.1
done
# Read as data, never run as code.
port_value() { sed -n "s/^$1=\([0-9.]*\)\$/\1/p" "$ports"; }
cm_port="$(port_value CM_PORT)"
zora_port="$(port_value ZORA_PORT)"
group="$(port_value BROADCAST_GROUP)"
bcast_port="$(port_value BROADCAST_PORT)"
if [ -z "$cm_port" ] || [ -z "$zora_port" ] || [ -z "$group" ] || [ -z "$bcast_port" ]; then
  echo "run.sh: no ports from the test host ($ports)" >&2
  exit 1
fi

# The settings store is an INI file that the terminal reads through QSettings: each registry
# key is a group ('\' inside the [SOFTWARE] section), "%%" marks an existing key, and blanks
# and '%' in names are written %20 and %25. Values this script owns are replaced on every run;
# whatever the terminal wrote beside them stays.
ini="$demo/config/KOVAZORA/registry.ini"
touch "$ini"
set_ini() { # section key value
  SECTION="$1" KEY="$2" VALUE="$3" awk '
    BEGIN { s = "[" ENVIRON["SECTION"] "]"; k = ENVIRON["KEY"]; line = k "=" ENVIRON["VALUE"] }
    $0 == s { print; print line; done = 1; inside = 1; next }
    /^\[/ { inside = 0 }
    inside && index($0, k "=") == 1 { next }
    { print }
    END { if (!done) { print ""; print s; print line } }
  ' "$ini" >"$ini.part" && mv "$ini.part" "$ini"
}
app='ORMIX\KOVAZORA-DSK\Application%20Settings'
set_ini SOFTWARE '%25%25' ''
set_ini SOFTWARE 'ORMIX\%25%25' ''
set_ini SOFTWARE 'ORMIX\KOVAZORA-DSK\%25%25' ''
set_ini SOFTWARE 'ORMIX\KOVAZORA-DSK\DefaultMarket' 'CM'
set_ini SOFTWARE "$app\\%25%25" ''
set_ini SOFTWARE 'ORMIX\KOVAZORA-DSK\User%20Settings\%25%25' ''
set_ini SOFTWARE "$app\\CMDefault" 'DemoCM'
set_ini SOFTWARE "$app\\ZORADefault" 'DemoZORA'
for market in CM ZORA; do
  profile="$app\\Demo$market"
  port="$cm_port"
  [ "$market" = ZORA ] && port="$zora_port"
  set_ini SOFTWARE "$profile\\%25%25" ''
  set_ini SOFTWARE "$profile\\Market" "$market"
  set_ini SOFTWARE "$profile\\LocalAddress" 'KZDEMO0001'
  set_ini SOFTWARE "$profile\\LocalIPAddress" '127.0.0.1'
  set_ini SOFTWARE "$profile\\LogDrive" 'C'
  set_ini SOFTWARE "$profile\\ReportDrive" 'C'
  set_ini SOFTWARE "$profile\\InteractiveProtocol" 'TCP'
  set_ini SOFTWARE "$profile\\Interactive%20IP%20Address" '127.0.0.1'
  set_ini SOFTWARE "$profile\\Interactive%20TCP%20Port" "$port"
  # The active profile names both broadcast circuits: primary for CM, secondary for ZORA.
  for circuit in Primary Secondary; do
    set_ini SOFTWARE "$profile\\${circuit}MarketProtocol" 'UDP'
    set_ini SOFTWARE "$profile\\${circuit}MarketAddressUDP" "$group"
    set_ini SOFTWARE "$profile\\${circuit}MarketCallDataUDP" "$bcast_port"
  done
done
set_ini 'KOVAZORA%20Platform' '%25%25' ''
set_ini 'KOVAZORA%20Platform' 'Drives\%25%25' ''
set_ini 'KOVAZORA%20Platform' 'Drives\C' "$demo/data"

echo "Test host: CM 127.0.0.1:$cm_port, ZORA 127.0.0.1:$zora_port, broadcast $group:$bcast_port (log $demo/testhost.log)"
echo "Demo users, member DEMO1: CM 1001 / ZORA 2001 password Demo@123 (see README.md for the others)"
status=0
(cd "$demo" && XDG_CONFIG_HOME="$demo/config" "$OLDPWD/build/release/KOVAZORA" "$@") || status=$?
exit "$status"
