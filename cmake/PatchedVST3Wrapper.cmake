# Builds the plug-in's VST3 wrapper from a patched copy of JUCE's client code.
#
# The installed JUCE modules stay untouched: at configure time the few files that
# need mending are copied into the build tree (with LF line endings), our patch
# is applied to the copies, and the plug-in's VST3 target compiles the wrapper
# translation unit from there. Its include path puts the copies first, so the
# wrapper's <juce_audio_processors/...> include of the mended header finds the
# copy too. Every other target keeps the stock modules.

find_program(ANVELORA_PATCH_TOOL patch)
if(NOT ANVELORA_PATCH_TOOL)
  message(FATAL_ERROR "The 'patch' tool is needed to patch JUCE's VST3 wrapper (scripts/setup.sh installs it).")
endif()

function(anvelora_use_patched_vst3_wrapper vst3_target patch_file)
  set(copied_files
    juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp
    juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp
    juce_audio_processors/format_types/juce_VST3Common.h)

  set(staging "${CMAKE_BINARY_DIR}/juce-patch-staging")
  set(patched "${CMAKE_BINARY_DIR}/juce-patched")
  file(REMOVE_RECURSE "${staging}")

  foreach(file IN LISTS copied_files)
    set(source "${JUCE_MODULES_DIR}/${file}")
    if(NOT EXISTS "${source}")
      message(FATAL_ERROR "JUCE's ${file} is missing from ${JUCE_MODULES_DIR}: the VST3 wrapper patch cannot be applied.")
    endif()
    file(READ "${source}" content)
    string(REPLACE "\r\n" "\n" content "${content}")
    file(WRITE "${staging}/${file}" "${content}")
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
  endforeach()
  set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch_file}")

  execute_process(
    COMMAND "${ANVELORA_PATCH_TOOL}" --batch --forward --no-backup-if-mismatch -p1 -d "${staging}" -i "${patch_file}"
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)

  if(NOT result EQUAL 0)
    message(FATAL_ERROR
      "The patch ${patch_file} no longer applies to JUCE's VST3 wrapper in ${JUCE_MODULES_DIR} "
      "(is the installed JUCE still 7.0.5?). The plug-in must not be built from the unpatched wrapper.\n"
      "${output}")
  endif()

  # Only replace copies whose content changed, so a new configure does not rebuild the wrapper.
  foreach(file IN LISTS copied_files)
    get_filename_component(folder "${patched}/${file}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(COPY_FILE "${staging}/${file}" "${patched}/${file}" ONLY_IF_DIFFERENT)
  endforeach()
  file(REMOVE_RECURSE "${staging}")

  get_target_property(wrapper_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
  if(NOT wrapper_sources MATCHES "juce_audio_plugin_client_VST3\\.cpp$")
    message(FATAL_ERROR "Unexpected sources of JUCE's VST3 wrapper target: ${wrapper_sources}")
  endif()

  set_target_properties(juce_audio_plugin_client_VST3 PROPERTIES
    INTERFACE_SOURCES "${patched}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp")
  target_include_directories(${vst3_target} BEFORE PRIVATE "${patched}")
  # The wrapper's "../utility/..." includes are not copied: they resolve to the
  # installed files, the same ones the module header includes.
  target_compile_options(${vst3_target} PRIVATE -iquote "${JUCE_MODULES_DIR}/juce_audio_plugin_client/VST3")
endfunction()
