# Windows builds: LAUNCH.EXE itself, with no C runtime, and the checks of the built image.

if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    # __stdcall decorates the entry's name on i686. The product is for Windows 4.0 and later.
    set(LAUNCH_ENTRY _LauncherEntry@0)
    # It has no exception handlers, and says so (NO_SEH): a 32-bit image without a SafeSEH table
    # must, or Windows' tools take it for one whose handlers are unchecked.
    set(LAUNCH_SUBSYSTEM -Wl,--subsystem,windows:4.0 -Wl,--major-os-version,4
        -Wl,--minor-os-version,0 -Wl,--no-seh)
    set(LAUNCH_ARCH i386)
else()
    set(LAUNCH_ENTRY LauncherEntry)
    set(LAUNCH_SUBSYSTEM -Wl,--subsystem,windows -Wl,--high-entropy-va)
    set(LAUNCH_ARCH x86-64)
endif()

# The launcher's objects, built on their own so that they can be checked before the link.
add_library(launcher_objects OBJECT ${LAUNCHER_SOURCES})
target_include_directories(launcher_objects PRIVATE launcher platform)
# No runtime: nothing may call memset, memcpy or a stack probe behind the code's back, and no
# unwind tables, stack protector, timestamps or build paths go into the image. Data is aligned
# as the ABI needs, not to cache lines, so that the constant texts and InstallPath pack tightly.
target_compile_options(launcher_objects PRIVATE ${LAUNCHER_WARNINGS} ${LAUNCHER_LANGUAGE} -Os
    -malign-data=abi -ffreestanding -fno-builtin -fno-tree-loop-distribute-patterns
    -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector -fno-stack-check
    -mno-stack-arg-probe -fno-ident -ffile-prefix-map=${CMAKE_SOURCE_DIR}=.)

add_executable(launch_exe WIN32 $<TARGET_OBJECTS:launcher_objects>)
# The link does not happen when an object needs a static constructor (with no C runtime nothing
# runs before the entry) or anything from outside but the Windows operations' address table.
add_custom_command(TARGET launch_exe PRE_LINK
    COMMAND ${CMAKE_SOURCE_DIR}/tests/image/check_objects.sh ${CMAKE_OBJDUMP} ${CMAKE_NM}
            $<TARGET_OBJECTS:launcher_objects>
    COMMAND_EXPAND_LISTS VERBATIM)
set_target_properties(launch_exe PROPERTIES OUTPUT_NAME LAUNCH SUFFIX .EXE
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# An entry symbol that is not found is only a warning to ld: --fatal-warnings makes it an error.
# --tsaware: Microsoft's linker marks every Windows program terminal-server aware by default; ld
# does not, and a Remote Desktop host treats an unmarked program as a legacy one.
target_link_options(launch_exe PRIVATE -nostdlib -nostartfiles -s -Wl,--fatal-warnings
    -Wl,--entry,${LAUNCH_ENTRY} ${LAUNCH_SUBSYSTEM} -Wl,--nxcompat -Wl,--dynamicbase -Wl,--tsaware
    -Wl,--no-insert-timestamp -Wl,--build-id=none -Wl,-T,${CMAKE_SOURCE_DIR}/cmake/launch_image.ld)
set_property(TARGET launch_exe APPEND PROPERTY
    LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/launch_image.ld)
target_link_libraries(launch_exe PRIVATE kernel32 advapi32 user32)

# For people who put LAUNCH.EXE into their own packaging: cmake --install puts it into bin/.
install(TARGETS launch_exe RUNTIME DESTINATION bin)

# The image's rules, as llvm-readobj reads them.
find_program(LLVM_READOBJ NAMES llvm-readobj-14 llvm-readobj REQUIRED)
add_test(NAME image_rules
    COMMAND ${CMAKE_SOURCE_DIR}/tests/image/check_image.sh ${LLVM_READOBJ} $<TARGET_FILE:launch_exe>
            ${LAUNCH_ARCH})
# The rules refuse an image without each of the flags that Windows' own toolchain sets.
add_test(NAME image_flags_refused
    COMMAND ${CMAKE_SOURCE_DIR}/tests/image/check_image_refuses.sh ${LLVM_READOBJ}
            $<TARGET_FILE:launch_exe> ${LAUNCH_ARCH})
# The check of the objects refuses what it must: a static constructor, a call through a stub.
add_test(NAME image_objects_refused
    COMMAND ${CMAKE_SOURCE_DIR}/tests/image/check_objects_refuses.sh ${CMAKE_CXX_COMPILER}
            ${CMAKE_OBJDUMP} ${CMAKE_NM} $<TARGET_OBJECTS:launcher_objects>
    COMMAND_EXPAND_LISTS)
# Built again in a fresh tree, the image is the same to the byte.
add_test(NAME image_reproducible
    COMMAND ${CMAKE_SOURCE_DIR}/tests/image/check_reproducible.sh ${CMAKE_SOURCE_DIR}
            ${CMAKE_TOOLCHAIN_FILE} $<TARGET_FILE:launch_exe>)

# The test kit: the scenario driver, the stand-in program and this build's LAUNCH.EXE, as one
# folder (kit/) that a person runs on their own Windows and that the Wine runs use in the same
# way. C++ with mingw-w64's runtime, linked statically so that the folder needs nothing else.
# Built for the same architecture as the image, so that it shares its registry view, and
# reproducibly like it: no timestamps, build ids or paths.
# The Windows library the kit and LAUNCHCK.EXE both stand on (winsupport/): the owners of handles
# and keys, registry keys with their view, the text conversions, bytes shown as text and
# Windows' error text, whole files read and written, the console and report, the machine's
# facts and how UAC's settings read, the PE header, the prediction record, a program's start.
# LAUNCHCK.EXE links it, not the kit.
add_library(winsupport STATIC winsupport/bytes_shown.cpp winsupport/console.cpp
    winsupport/text.cpp winsupport/convert.cpp winsupport/files.cpp winsupport/machine_facts.cpp winsupport/pe_header.cpp
    winsupport/prediction.cpp winsupport/process.cpp winsupport/registry_key.cpp)
target_include_directories(winsupport PUBLIC winsupport)
# The kit's pieces, built once: the scenarios and the kit use them all, the demo run the ones
# that start and read the launcher.
add_library(kit_parts STATIC kit/scenarios.cpp kit/world.cpp kit/system.cpp kit/registry.cpp
    kit/registry_text.cpp kit/registry_keys.cpp kit/registry_save.cpp kit/registry_remove.cpp
    kit/registry_restore.cpp kit/launch.cpp kit/box.cpp kit/locked.cpp)
target_link_libraries(kit_parts PUBLIC winsupport)
add_executable(standin WIN32 kit/standin.cpp)
add_executable(kit kit/kit.cpp)
add_executable(demo tests/wine/demo.cpp)
# Test tools for the Wine runs, never shipped: a parent that passes on a command prompt's hidden
# variables, a holder of a file, and the registry fixtures for the restore.
add_executable(world_tool tests/wine/world_tool.cpp)
add_executable(registry_fixture tests/wine/registry_fixture.cpp)
# A hosted runner's way of running a step, and a certutil that prints what Windows' prints.
add_executable(runner_tool tests/wine/runner_tool.cpp)
target_link_options(runner_tool PRIVATE -municode)
target_link_libraries(runner_tool PRIVATE bcrypt)
target_include_directories(demo PRIVATE kit)
target_compile_definitions(kit PRIVATE LAUNCH_VERSION="${PROJECT_VERSION}")
# A scenario that leaves out its trailing fields has them zero: any code page, nothing beside.
target_compile_options(kit_parts PRIVATE -Wno-missing-field-initializers)
target_link_libraries(kit PRIVATE kit_parts shell32 ole32)
target_link_libraries(demo PRIVATE kit_parts)
foreach(helper winsupport kit_parts standin kit demo world_tool registry_fixture runner_tool)
    set_target_properties(${helper} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
    target_compile_definitions(${helper} PRIVATE _WIN32_WINNT=0x0601)
    target_compile_options(${helper} PRIVATE ${TEST_WARNINGS} -O2
        -ffile-prefix-map=${CMAKE_SOURCE_DIR}=.)
endforeach()
foreach(helper standin kit demo world_tool registry_fixture runner_tool)
    target_link_options(${helper} PRIVATE -static -s -Wl,--no-insert-timestamp
        -Wl,--build-id=none)
endforeach()
foreach(helper kit demo world_tool registry_fixture)
    target_link_libraries(${helper} PRIVATE advapi32 user32 gdi32 shell32)
endforeach()
set(KIT_FOLDER ${CMAKE_BINARY_DIR}/kit)
add_custom_target(kit_folder ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KIT_FOLDER}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:kit> $<TARGET_FILE:standin>
            $<TARGET_FILE:launch_exe> $<TARGET_FILE:launchck> ${CMAKE_SOURCE_DIR}/kit/README.TXT
            ${KIT_FOLDER}
    DEPENDS kit standin launch_exe launchck kit/README.TXT
    COMMENT "The test kit in ${KIT_FOLDER}")

# End to end under Wine, in a private prefix of this build: the kit's one command, as a person
# runs it on Windows, with only what Wine cannot do prepared outside it (tests/wine/kit.sh).
# Two prefixes, each with its own wineserver, drives and display, so that two groups of runs go
# side by side, and beside them the release's builds (the test presets' three jobs): the kit's
# whole run, its language and display runs, the restore, the installer and the release's runs
# (fixture wine, prefix wine/) beside the kit's other modes and LAUNCHCK's runs (fixture wine_b,
# prefix wine-b/). Within a group the runs
# share their prefix, one at a time (RESOURCE_LOCK); each prefix's Xvfb picks a free display of
# its own, so the two are made at the same time.
set(WINE_WORK ${CMAKE_BINARY_DIR}/wine)
set(WINE_WORK_B ${CMAKE_BINARY_DIR}/wine-b)
foreach(group "wine;${WINE_WORK};" "wine_b;${WINE_WORK_B};-b")
    list(GET group 0 fixture)
    list(GET group 1 work)
    list(LENGTH group fields)
    set(suffix)
    if(fields GREATER 2)
        list(GET group 2 suffix)
    endif()
    add_test(NAME wine.setup${suffix}
        COMMAND ${CMAKE_SOURCE_DIR}/tests/wine/prefix.sh setup ${work})
    add_test(NAME wine.teardown${suffix}
        COMMAND ${CMAKE_SOURCE_DIR}/tests/wine/prefix.sh teardown ${work})
    set_tests_properties(wine.setup${suffix} PROPERTIES FIXTURES_SETUP ${fixture} TIMEOUT 300
        LABELS wine)
    set_tests_properties(wine.teardown${suffix} PROPERTIES FIXTURES_CLEANUP ${fixture}
        LABELS wine)
endforeach()
# Every scenario in the code page of the prefix's locale, and again under code page 932
# (Japanese); each started as from a command prompt and with the product's keys already present,
# which must come back as Wine's registry had them. Then a run killed in the middle, followed by
# --restore; Ctrl+C; a crash of the kit; a run without the pieces prepared for Wine, whose
# scenarios it skips; and its refusals. On the product only, as the world of a real Windows
# differs: a Chinese user interface with code page 936, display scaling at 150 %, a %TEMP% that
# the ANSI code page cannot name, a file held open at the clean-up, a LAUNCH.EXE that Windows
# refuses, and keys that only an exact restore brings back.
set(WINE_RUNS wine.kit:kit:C.UTF-8 wine.kit.cp932:kit:ja_JP.UTF-8 wine.killed:killed:C.UTF-8
    wine.interrupted:interrupted:C.UTF-8 wine.crashed:crashed:C.UTF-8
    wine.probed:probed:C.UTF-8 wine.refused:refused:C.UTF-8)
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    list(APPEND WINE_RUNS wine.foreign-temp:foreign-temp:C.UTF-8 wine.held:held:C.UTF-8
        wine.stopped:stopped:C.UTF-8 wine.hidden-desktop:hidden:C.UTF-8
        wine.session-end:session-end:C.UTF-8 wine.inherited:inherited:C.UTF-8)
endif()
foreach(run ${WINE_RUNS})
    string(REPLACE ":" ";" run ${run})
    list(GET run 0 name)
    list(GET run 1 mode)
    list(GET run 2 locale)
    # The kit's whole run in the first prefix, its other modes in the second.
    if(name STREQUAL "wine.kit")
        set(work ${WINE_WORK})
        set(fixture wine)
        set(lock wine_prefix)
    else()
        set(work ${WINE_WORK_B})
        set(fixture wine_b)
        set(lock wine_prefix_b)
    endif()
    add_test(NAME ${name}
        COMMAND env -u LC_ALL LANG=${locale} ${CMAKE_SOURCE_DIR}/tests/wine/kit.sh ${mode}
                ${work} ${KIT_FOLDER})
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED ${fixture} RESOURCE_LOCK ${lock}
        TIMEOUT 900 LABELS wine)
endforeach()
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    # The Chinese user interface and code page 936 where they matter: the box's button and the
    # rows that differ by the code page's lead bytes (the registry rows do not); display scaling
    # where it matters, the box.
    add_test(NAME wine.kit.zh936
        COMMAND env -u LC_ALL LANG=zh_CN.UTF-8 ${CMAKE_SOURCE_DIR}/tests/wine/kit.sh kit
                ${WINE_WORK} ${KIT_FOLDER} --only decision,tail,codepage,folders)
    add_test(NAME wine.kit.dpi144
        COMMAND env -u LC_ALL LANG=C.UTF-8 KIT_DPI=144 ${CMAKE_SOURCE_DIR}/tests/wine/kit.sh kit
                ${WINE_WORK} ${KIT_FOLDER} --only decision)
    # Where UTF-8 is the ANSI code page (65001): the decision and the argument tail.
    add_test(NAME wine.kit.utf8
        COMMAND env -u LC_ALL LANG=hi_IN.UTF-8 ${CMAKE_SOURCE_DIR}/tests/wine/kit.sh kit
                ${WINE_WORK} ${KIT_FOLDER} --only decision,tail)
    set_tests_properties(wine.kit.zh936 wine.kit.dpi144 wine.kit.utf8 PROPERTIES FIXTURES_REQUIRED wine
        RESOURCE_LOCK wine_prefix TIMEOUT 900 LABELS wine)
    add_test(NAME wine.restore
        COMMAND env -u LC_ALL LANG=C.UTF-8 ${CMAKE_SOURCE_DIR}/tests/wine/restore.sh ${WINE_WORK}
                ${KIT_FOLDER})
    set_tests_properties(wine.restore PROPERTIES FIXTURES_REQUIRED wine
        RESOURCE_LOCK wine_prefix TIMEOUT 900 LABELS wine)
endif()
# Every call the launcher makes in one launch, from Wine's relay trace: in code page 1252, where
# the launcher asks GetCPInfo about the code page.
add_test(NAME wine.calls
    COMMAND env -u LC_ALL LANG=C.UTF-8 ${CMAKE_SOURCE_DIR}/tests/wine/calls.sh ${WINE_WORK}
            ${CMAKE_BINARY_DIR})
set_tests_properties(wine.calls PROPERTIES FIXTURES_REQUIRED wine RESOURCE_LOCK wine_prefix
    TIMEOUT 300 LABELS wine)

# The demo product installed by a real Windows Installer package (wixl, msiexec /qn), started from
# its Start-menu shortcut, uninstalled; and AppPath written from a 64-bit component, unseen.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    add_test(NAME installer.demo
        COMMAND env -u LC_ALL LANG=C.UTF-8 ${CMAKE_SOURCE_DIR}/tests/installer/installer_test.sh
                ${WINE_WORK} ${CMAKE_BINARY_DIR})
    set_tests_properties(installer.demo PROPERTIES FIXTURES_REQUIRED wine
        RESOURCE_LOCK wine_prefix TIMEOUT 300 LABELS installer)
endif()

# The release step, on the product: dist/ unsigned and signed with throwaway certificates, what
# it refuses, and the signed product run end to end.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    set(RELEASE_WORK ${CMAKE_BINARY_DIR}/release)
    add_test(NAME release.certificates
        COMMAND ${CMAKE_SOURCE_DIR}/tests/release/make_certificates.sh ${RELEASE_WORK}/certificates)
    set_tests_properties(release.certificates PROPERTIES FIXTURES_SETUP certificates)
    add_test(NAME release.unsigned
        COMMAND ${CMAKE_SOURCE_DIR}/tests/release/check_release.sh unsigned ${CMAKE_SOURCE_DIR}
                ${RELEASE_WORK}/unsigned $<TARGET_FILE:launch_exe> ${LLVM_READOBJ})
    add_test(NAME release.signed
        COMMAND ${CMAKE_SOURCE_DIR}/tests/release/check_release.sh signed ${CMAKE_SOURCE_DIR}
                ${RELEASE_WORK}/signing ${RELEASE_WORK}/certificates ${LLVM_READOBJ})
    add_test(NAME release.refused
        COMMAND ${CMAKE_SOURCE_DIR}/tests/release/check_release.sh refused ${CMAKE_SOURCE_DIR}
                ${RELEASE_WORK}/refusing ${RELEASE_WORK}/certificates)
    set_tests_properties(release.signed release.refused PROPERTIES FIXTURES_REQUIRED certificates)
    set_tests_properties(release.signed PROPERTIES FIXTURES_SETUP signed_release)
    set_tests_properties(release.unsigned PROPERTIES FIXTURES_SETUP unsigned_release)
    set_tests_properties(release.refused PROPERTIES FIXTURES_SETUP refused_release)
    set_tests_properties(release.unsigned release.signed release.refused PROPERTIES
        TIMEOUT 300 LABELS release)
    # The unsigned release and the one release.refused makes first, each in a fresh build folder,
    # hold the same zip.
    add_test(NAME release.same-zip
        COMMAND ${CMAKE_SOURCE_DIR}/tests/release/check_release.sh same ${CMAKE_SOURCE_DIR}
                ${RELEASE_WORK}/same ${RELEASE_WORK}/unsigned/dist ${RELEASE_WORK}/refusing/dist)
    set_tests_properties(release.same-zip PROPERTIES
        FIXTURES_REQUIRED "unsigned_release;refused_release" LABELS release)
    # The signed product through the kit's --launcher, in the main-program scenario.
    add_test(NAME wine.signed
        COMMAND env -u LC_ALL LANG=C.UTF-8 ${CMAKE_SOURCE_DIR}/tests/wine/kit.sh kit ${WINE_WORK}
                ${KIT_FOLDER} --signed ${RELEASE_WORK}/signing/signed/LAUNCH.EXE
                --only "decision/main program")
    set_tests_properties(wine.signed PROPERTIES FIXTURES_REQUIRED "wine;signed_release"
        RESOURCE_LOCK wine_prefix TIMEOUT 300 LABELS "wine;release")
endif()
# The hosted Windows runners' step (scripts/windows-check.cmd) under Wine's cmd.exe, run as the
# runner runs it, against the release just made: the checksums (also with Windows' certutil
# output), the kit's decision group, LAUNCHCK in five situations.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    add_test(NAME wine.windows-check
        COMMAND env -u LC_ALL LANG=C.UTF-8 ${CMAKE_SOURCE_DIR}/tests/wine/windows_check.sh
                ${WINE_WORK} ${RELEASE_WORK}/unsigned/dist ${CMAKE_SOURCE_DIR})
    set_tests_properties(wine.windows-check PROPERTIES FIXTURES_REQUIRED "wine;unsigned_release"
        RESOURCE_LOCK wine_prefix TIMEOUT 600 LABELS "wine;release")
endif()
# The workflow for the hosted Windows runners, by its schema and by the project's rules.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    add_test(NAME workflow.valid
        COMMAND ${CMAKE_SOURCE_DIR}/tests/workflow/check_workflow.sh ${CMAKE_SOURCE_DIR})
endif()
include(${CMAKE_CURRENT_LIST_DIR}/diagnosis.cmake)
