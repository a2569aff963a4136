# Shared by the scripts that build static libraries from Debian's own source
# packages into a cached prefix (build-windows-deps, build-curl). Sourced, not
# run. The caller sets `cache` (the cache folder) and `key` (what the prefix
# is built from), then calls prefix_begin, builds into "$stage" with
# cmake_install, and ends with prefix_publish.

jobs=$(nproc 2>/dev/null || echo 2)

log() { echo "$(basename "$0"): $*" >&2; }

# The source package and version behind an installed package.
source_of() { dpkg-query -W -f='${source:Package}=${source:Version}' "$1"; }

# A finished prefix for $key prints itself and ends the script; otherwise a
# work folder ($work, removed on exit) and an empty $stage are set up.
prefix_begin() {
  prefix="$cache/$key"
  if [ -f "$prefix/.complete" ]; then
    touch "$prefix/.complete"  # in use: kept by the clean-up in prefix_publish
    echo "$prefix"
    exit 0
  fi
  mkdir -p "$cache"
  work=$(mktemp -d "$cache/tmp.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  stage="$work/prefix"
  mkdir -p "$stage"
}

# fetch_sources SOURCE=VERSION...: unpacks each source package under
# $work/src. Sources come through apt with a temporary deb-src list kept apart
# from the system's own lists.
fetch_sources() {
  local apt_dir="$work/apt"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$work/src"
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  local codename
  codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
  cat >"$apt_dir/sources.list" <<LIST
deb-src [signed-by=$keyring] http://deb.debian.org/debian $codename main
deb-src [signed-by=$keyring] http://deb.debian.org/debian $codename-updates main
deb-src [signed-by=$keyring] http://deb.debian.org/debian-security $codename-security main
LIST
  # Own lists and cache folders: the system's package lists stay untouched.
  local apt=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
             -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
             -o APT::Sandbox::User=root -qq)
  log "fetching $*"
  apt-get "${apt[@]}" update
  (cd "$work/src" && apt-get "${apt[@]}" source "$@" >"$work/fetch.log" 2>&1) ||
    { tail -40 "$work/fetch.log" >&2; return 1; }
}

# The unpacked source folder of package NAME.
src_dir() { find "$work/src" -maxdepth 1 -type d -name "$1-*" | head -1; }

# cmake_install NAME SOURCE_DIR [CMAKE ARGS...]: a static Release build
# installed into $stage.
cmake_install() {
  local name=$1 src=$2
  shift 2
  log "building $name"
  cmake -S "$src" -B "$work/build-$name" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$stage" -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_C_COMPILER_LAUNCHER= -DCMAKE_CXX_COMPILER_LAUNCHER= "$@" >"$work/$name.log" 2>&1 ||
    { tail -40 "$work/$name.log" >&2; return 1; }
  cmake --build "$work/build-$name" -j "$jobs" >>"$work/$name.log" 2>&1 &&
    cmake --install "$work/build-$name" >>"$work/$name.log" 2>&1 ||
    { tail -40 "$work/$name.log" >&2; return 1; }
}

# Marks $stage complete and moves it to $prefix in one rename (a parallel
# run that got there first wins); prefixes unused for a month go.
prefix_publish() {
  touch "$stage/.complete"
  mv -T "$stage" "$prefix" 2>/dev/null || [ -f "$prefix/.complete" ]
  find "$cache" -mindepth 2 -maxdepth 2 -name .complete -mtime +30 -printf '%h\0' |
    xargs -0 -r rm -rf
  log "ready in $prefix"
  echo "$prefix"
}

# libcurl's build options for what the client speaks and nothing else: HTTP
# and HTTPS, proxies from the environment; no other protocol, no cookies,
# no compressed bodies, no IDN, no library-side authentication schemes. The
# caller adds the TLS library and whether HTTP/2 is in.
curl_minimal=(-DHTTP_ONLY=ON -DCURL_DISABLE_ALTSVC=ON -DCURL_DISABLE_COOKIES=ON
  -DCURL_DISABLE_HSTS=ON -DCURL_DISABLE_NTLM=ON -DCURL_DISABLE_KERBEROS_AUTH=ON
  -DCURL_DISABLE_NEGOTIATE_AUTH=ON -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF
  -DUSE_LIBIDN2=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBPSL=OFF -DENABLE_UNIX_SOCKETS=OFF
  -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF)
