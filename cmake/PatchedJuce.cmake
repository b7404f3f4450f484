# Builds parts of JUCE from patched copies of its files.
#
# The installed JUCE modules stay untouched: at configure time the few files that
# need mending are copied into the build tree (with LF line endings), a patch of
# ours is applied to the copies, and the targets compile those translation units
# from there. A patch that no longer applies stops the configure: nothing is
# built from the unpatched files.

find_program(ANVELORA_PATCH_TOOL patch)
if(NOT ANVELORA_PATCH_TOOL)
  message(FATAL_ERROR "The 'patch' tool is needed to patch JUCE (scripts/setup.sh installs it).")
endif()

# Copies `files` (relative to JUCE's modules folder) into `patched`, applies
# `patch_file` to the copies, and replaces a copy only when its content changed,
# so that a new configure rebuilds nothing.
function(anvelora_patch_juce_copies patch_file patched)
  set(copied_files ${ARGN})
  set(staging "${patched}-staging")
  file(REMOVE_RECURSE "${staging}")

  foreach(file IN LISTS copied_files)
    set(source "${JUCE_MODULES_DIR}/${file}")
    if(NOT EXISTS "${source}")
      message(FATAL_ERROR "JUCE's ${file} is missing from ${JUCE_MODULES_DIR}: ${patch_file} cannot be applied.")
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
      "The patch ${patch_file} no longer applies to JUCE in ${JUCE_MODULES_DIR} "
      "(is the installed JUCE still 7.0.5?). The plug-in must not be built from the unpatched files.\n"
      "${output}")
  endif()

  # The first file is the translation unit, whose includes find the other
  # copies. It names them, so that a file newly copied changes it: the build's
  # recorded includes and ccache's direct mode still list the installed file
  # that the copy now stands in for, and would keep the object built from it.
  list(GET copied_files 0 unit)
  list(JOIN copied_files ", " copied_list)
  file(APPEND "${staging}/${unit}" "\n// Anvelora builds this with the patched copies of: ${copied_list}\n")

  foreach(file IN LISTS copied_files)
    get_filename_component(folder "${patched}/${file}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(COPY_FILE "${staging}/${file}" "${patched}/${file}" ONLY_IF_DIFFERENT)
  endforeach()
  file(REMOVE_RECURSE "${staging}")
endfunction()

# The plug-in's VST3 wrapper. Its include path puts the copies first, so the
# wrapper's <juce_audio_processors/...> include of the mended header finds the
# copy too. Every other target keeps the stock wrapper headers.
function(anvelora_use_patched_vst3_wrapper vst3_target patch_file)
  set(patched "${CMAKE_BINARY_DIR}/juce-patched")
  anvelora_patch_juce_copies("${patch_file}" "${patched}"
    juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp
    juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp
    juce_audio_processors/format_types/juce_VST3Common.h)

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

# A JUCE module, for every target that builds it (the plug-in's shared code and
# the test host): its translation unit is compiled from a copy in `patched`,
# whose quoted includes find the other copied `files` beside it first and the
# installed ones for the rest. Call once every such target exists, with those
# targets after the files, following TARGETS.
function(anvelora_use_patched_juce_module module patch_file patched)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "FILES;TARGETS")
  anvelora_patch_juce_copies("${patch_file}" "${patched}" ${module}/${module}.cpp ${arg_FILES})

  get_target_property(sources ${module} INTERFACE_SOURCES)
  if(NOT sources MATCHES "${module}/${module}\\.cpp$")
    message(FATAL_ERROR "Unexpected sources of JUCE's ${module} target: ${sources}")
  endif()

  set(unit "${patched}/${module}/${module}.cpp")
  set_target_properties(${module} PROPERTIES INTERFACE_SOURCES "${unit}")
  set_source_files_properties("${unit}" TARGET_DIRECTORY ${arg_TARGETS}
    PROPERTIES COMPILE_OPTIONS "-iquote;${JUCE_MODULES_DIR}/${module}")
endfunction()

# juce_core: String and the directory iterator.
function(anvelora_use_patched_juce_core patch_file)
  anvelora_use_patched_juce_module(juce_core "${patch_file}" "${CMAKE_BINARY_DIR}/juce-core-patched"
    FILES juce_core/text/juce_String.cpp juce_core/native/juce_linux_CommonFile.cpp
    TARGETS ${ARGN})
endfunction()

# juce_gui_basics: the native file chooser. Built by the same targets as
# juce_core's, whose patched copy defines the check the chooser calls.
function(anvelora_use_patched_juce_gui_basics patch_file)
  anvelora_use_patched_juce_module(juce_gui_basics "${patch_file}" "${CMAKE_BINARY_DIR}/juce-gui-basics-patched"
    FILES juce_gui_basics/native/juce_linux_FileChooser.cpp
    TARGETS ${ARGN})
endfunction()
