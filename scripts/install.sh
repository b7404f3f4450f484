#!/usr/bin/env bash
# The musician's command: installs what is missing, builds the plug-in, installs
# it into ~/.vst3 with its factory presets, and shows it at work in the test host.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
scripts/build.sh

bundle=build/Anvelora_artefacts/Release/VST3/Anvelora.vst3
host=build/tools/anvelora_host_artefacts/Release/anvelora_host

mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Anvelora.vst3"
cp -r "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Anvelora.vst3"

config="$HOME/.config"
factory="$config/Corvane/Plugin Presets/Anvelora/Presets/Factory"
mkdir -p "$factory"
cp -r presets/Factory/. "$factory/"
echo "Installed the factory presets into $factory"
# The user's own presets go here; "Save Preset As" opens in it.
mkdir -p "$config/Corvane/Plugin Presets/Anvelora/Presets/User"

mkdir -p build/demo
"$host" --plugin "$HOME/.vst3/Anvelora.vst3" --info | grep -v -e "^parameter " -e "^CVNFFTIPP"
"$host" --plugin "$HOME/.vst3/Anvelora.vst3" --render build/demo/anvelora-demo.wav \
  --write-input build/demo/anvelora-demo-dry.wav \
  --signal drums --seconds 4 --rate 48000 --block 512 --offline | grep -v '^CVNFFTIPP'
echo "Demo render with the initial preset: build/demo/anvelora-demo.wav (dry input: build/demo/anvelora-demo-dry.wav)"
