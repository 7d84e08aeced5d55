# Builds the tree a benchmark measures (source it): `bench_tree [revision]` sets tree to a
# Release tree without tests, of this checkout, or of the revision (built from `git archive`
# into build-revision-<commit>/), so that a figure from before a change is measured the same
# way as the one after it.
bench_tree() {
  local revision=${1:-} commit source_folder
  local options=(-DCMAKE_BUILD_TYPE=Release -DVY_BUILD_TESTS=OFF)
  command -v ccache >/dev/null && options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  if [ -z "$revision" ]; then
    tree=build-release
    scripts/build.sh "$tree" "${options[@]}" >/dev/null
    return
  fi
  commit=$(git rev-parse --verify "$revision^{commit}")
  source_folder=build-revision-source
  rm -rf "$source_folder"
  mkdir -p "$source_folder"
  git archive "$commit" | tar -x -C "$source_folder"
  tree=$PWD/build-revision-${commit:0:12}
  (cd "$source_folder" && scripts/build.sh "$tree" "${options[@]}" >/dev/null)
  rm -rf "$source_folder"
}
