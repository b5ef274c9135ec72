# LAUNCHCK.EXE, the diagnosis of LAUNCH.EXE on a user's machine (diagnosis/), and its host tests.
# It runs the launcher's own decision: the launcher's sources built a third time with
# LAUNCH_DIAGNOSIS, under which platform/windows_services.h hands the start request, the box and
# the drive entry to the diagnosis. LAUNCH.EXE's own builds never define it.
set(DIAGNOSIS_LAUNCHER_SOURCES
    launcher/launch_decision.cpp
    launcher/install_path.cpp
    launcher/change_directory.cpp
    launcher/argument_tail.cpp)
set(DIAGNOSIS_SOURCES
    diagnosis/seam.cpp
    diagnosis/diagnosis.cpp
    diagnosis/common.cpp
    diagnosis/registration.cpp
    diagnosis/folder.cpp
    diagnosis/program.cpp
    diagnosis/loader.cpp
    diagnosis/elevation.cpp
    diagnosis/policy.cpp
    diagnosis/leftovers.cpp
    diagnosis/report.cpp
    diagnosis/program_file.cpp
    diagnosis/arguments.cpp)

add_library(diagnosis_launcher OBJECT ${DIAGNOSIS_LAUNCHER_SOURCES})
target_include_directories(diagnosis_launcher PRIVATE launcher platform)
target_compile_definitions(diagnosis_launcher PRIVATE LAUNCH_DIAGNOSIS)
target_compile_options(diagnosis_launcher PRIVATE ${LAUNCHER_WARNINGS} ${LAUNCHER_LANGUAGE})

if(WIN32)
    # For the same architecture as the image, so that Windows gives it the same registry view;
    # no manifest, as the image has none, so that it is virtualized as the image is; terminal-
    # server aware like the image. Reproducible: no timestamps, build ids or paths.
    add_executable(launchck diagnosis/main.cpp diagnosis/windows_access.cpp ${DIAGNOSIS_SOURCES}
        $<TARGET_OBJECTS:diagnosis_launcher>)
    target_include_directories(launchck PRIVATE diagnosis launcher platform)
    target_compile_definitions(launchck PRIVATE _WIN32_WINNT=0x0601
        LAUNCH_VERSION="${PROJECT_VERSION}")
    target_compile_options(diagnosis_launcher PRIVATE -O2 -ffile-prefix-map=${CMAKE_SOURCE_DIR}=.)
    target_compile_options(launchck PRIVATE ${TEST_WARNINGS} -O2
        -ffile-prefix-map=${CMAKE_SOURCE_DIR}=.)
    target_link_options(launchck PRIVATE -static -s -Wl,--tsaware -Wl,--no-insert-timestamp
        -Wl,--build-id=none)
    target_link_libraries(launchck PRIVATE winsupport advapi32 user32 gdi32)
    set_target_properties(launchck PROPERTIES OUTPUT_NAME LAUNCHCK SUFFIX .EXE
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
    install(TARGETS launchck RUNTIME DESTINATION bin)
    # The image has the architecture of LAUNCH.EXE's and no resources, so no manifest.
    add_test(NAME launchck_image
        COMMAND ${CMAKE_SOURCE_DIR}/diagnosis/check_image.sh ${LLVM_READOBJ}
                $<TARGET_FILE:launchck> ${LAUNCH_ARCH})
    # Every command LAUNCHCK prints, pasted into a command prompt under Wine, mends what it names:
    # LAUNCHCK then finds nothing in the way and LAUNCH.EXE starts the product's program.
    add_test(NAME wine.launchck.pasted
        COMMAND env -u LC_ALL LANG=C.UTF-8 ${CMAKE_SOURCE_DIR}/tests/wine/pasted.sh ${WINE_WORK_B}
                ${CMAKE_BINARY_DIR})
    set_tests_properties(wine.launchck.pasted PROPERTIES FIXTURES_REQUIRED wine_b
        RESOURCE_LOCK wine_prefix_b TIMEOUT 300 LABELS wine)
    # In a folder named outside the ANSI code page (C:\\Ωμέγα under code page 1252), LAUNCHCK
    # finds the LAUNCH.EXE beside it and says what it then starts.
    add_test(NAME wine.launchck.foreign-folder
        COMMAND env -u LC_ALL LANG=C.UTF-8 ${CMAKE_SOURCE_DIR}/tests/wine/foreign_folder.sh
                ${WINE_WORK_B} ${CMAKE_BINARY_DIR})
    set_tests_properties(wine.launchck.foreign-folder PROPERTIES FIXTURES_REQUIRED wine_b
        RESOURCE_LOCK wine_prefix_b TIMEOUT 300 LABELS wine)
    # A stand-in QUARLO.EXE and the DLL it imports, kept in a folder of their own, so that the test
    # can put the DLL where a product would (beside it, on PATH, in a private assembly) or leave
    # it out. Test tools, never shipped.
    add_library(quarlo_core SHARED tests/wine/quarlo_core.cpp)
    add_executable(needs_core WIN32 tests/wine/needs_core.cpp)
    target_link_libraries(needs_core PRIVATE quarlo_core)
    set_target_properties(quarlo_core PROPERTIES PREFIX "" OUTPUT_NAME QUARLOCORE SUFFIX .DLL)
    # A DLL that carries its own manifest (resource 2), which names a private assembly holding
    # QUARLOCORE.DLL, and a program that imports it: QUARLOCORE.DLL is then found only through
    # the DLL's manifest. The assembly is built for the image's machine.
    set(manifest_dir ${CMAKE_BINARY_DIR}/dll-test-manifest)
    if(MINGW_ARCH STREQUAL "i686")
        set(assembly_architecture x86)
    else()
        set(assembly_architecture amd64)
    endif()
    set(identity "type=\"win32\" version=\"1.0.0.0\" processorArchitecture=\"${assembly_architecture}\"")
    file(WRITE ${manifest_dir}/QUARLOMID.manifest
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n"
        "  <assemblyIdentity name=\"Talvox.QuarloMid\" ${identity}/>\n"
        "  <dependency><dependentAssembly>\n"
        "    <assemblyIdentity name=\"Talvox.QuarloCore\" ${identity}/>\n"
        "  </dependentAssembly></dependency>\n"
        "</assembly>\n")
    file(WRITE ${manifest_dir}/quarlo_mid.rc "2 24 \"QUARLOMID.manifest\"\n")
    add_custom_command(OUTPUT ${manifest_dir}/quarlo_mid.res.o
        COMMAND ${MINGW_ARCH}-w64-mingw32-windres -O coff -i quarlo_mid.rc -o quarlo_mid.res.o
        WORKING_DIRECTORY ${manifest_dir}
        DEPENDS ${manifest_dir}/quarlo_mid.rc ${manifest_dir}/QUARLOMID.manifest VERBATIM)
    add_library(quarlo_mid SHARED tests/wine/quarlo_mid.cpp ${manifest_dir}/quarlo_mid.res.o)
    target_link_libraries(quarlo_mid PRIVATE quarlo_core)
    set_target_properties(quarlo_mid PROPERTIES PREFIX "" OUTPUT_NAME QUARLOMID SUFFIX .DLL)
    add_executable(needs_mid WIN32 tests/wine/needs_core.cpp)
    target_compile_definitions(needs_mid PRIVATE ANSWER=QuarloMidAnswer)
    target_link_libraries(needs_mid PRIVATE quarlo_mid)
    # A program that ends at once with 0 (a hand-off), and its twin that crashes at once.
    add_executable(ends_at_once WIN32 tests/wine/at_once.cpp)
    add_executable(crashes_at_once WIN32 tests/wine/at_once.cpp)
    target_compile_definitions(crashes_at_once PRIVATE CRASH)
    # A program that takes Sleep through an API set and delay-loads a DLL that is not there, and
    # its broken twins: one that calls that DLL, one that imports an API set no Windows has. The
    # import libraries are made with dlltool: Sleep from api-ms-win-core-synch-l1-1-0.dll, a
    # delay-load library for QUARLOAUX.DLL, and QuarloAbsentAnswer from
    # api-ms-win-quarlo-absent-l1-1-0.dll.
    set(import_dir ${CMAKE_BINARY_DIR}/dll-test-imports)
    if(MINGW_ARCH STREQUAL "i686")
        set(sleep_export "Sleep@4")
    else()
        set(sleep_export "Sleep")
    endif()
    file(WRITE ${import_dir}/apiset.def
        "LIBRARY \"api-ms-win-core-synch-l1-1-0.dll\"\nEXPORTS\n${sleep_export}\n")
    file(WRITE ${import_dir}/quarloaux.def "LIBRARY \"QUARLOAUX.DLL\"\nEXPORTS\nQuarloAuxAnswer\n")
    file(WRITE ${import_dir}/absent.def
        "LIBRARY \"api-ms-win-quarlo-absent-l1-1-0.dll\"\nEXPORTS\nQuarloAbsentAnswer\n")
    add_custom_command(
        OUTPUT ${import_dir}/libapiset.a ${import_dir}/libquarloaux_delay.a
               ${import_dir}/libabsent.a
        COMMAND ${MINGW_ARCH}-w64-mingw32-dlltool -k -d ${import_dir}/apiset.def
                -l ${import_dir}/libapiset.a
        COMMAND ${MINGW_ARCH}-w64-mingw32-dlltool -d ${import_dir}/quarloaux.def
                -y ${import_dir}/libquarloaux_delay.a
        COMMAND ${MINGW_ARCH}-w64-mingw32-dlltool -d ${import_dir}/absent.def
                -l ${import_dir}/libabsent.a
        DEPENDS ${import_dir}/apiset.def ${import_dir}/quarloaux.def ${import_dir}/absent.def
        VERBATIM)
    add_custom_target(healthy_import_libraries
        DEPENDS ${import_dir}/libapiset.a ${import_dir}/libquarloaux_delay.a
                ${import_dir}/libabsent.a)
    add_executable(healthy_imports WIN32 tests/wine/healthy_imports.cpp)
    add_executable(calls_absent_delay WIN32 tests/wine/healthy_imports.cpp)
    target_compile_definitions(calls_absent_delay PRIVATE CALLS_AUX)
    foreach(tool healthy_imports calls_absent_delay)
        add_dependencies(${tool} healthy_import_libraries)
        target_link_libraries(${tool} PRIVATE ${import_dir}/libapiset.a
            ${import_dir}/libquarloaux_delay.a delayimp)
    endforeach()
    add_executable(absent_api_set WIN32 tests/wine/needs_core.cpp)
    add_dependencies(absent_api_set healthy_import_libraries)
    target_compile_definitions(absent_api_set PRIVATE ANSWER=QuarloAbsentAnswer)
    target_link_libraries(absent_api_set PRIVATE ${import_dir}/libabsent.a)
    foreach(tool quarlo_core needs_core quarlo_mid needs_mid ends_at_once crashes_at_once
            healthy_imports calls_absent_delay absent_api_set)
        set_target_properties(${tool} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/dll-test)
        target_compile_options(${tool} PRIVATE ${TEST_WARNINGS})
        target_link_options(${tool} PRIVATE -static -s)
    endforeach()
    # LAUNCHCK, with and without --try, on healthy products (no Problem, exit code 0) and on their
    # broken twins (a Problem, with its identifier).
    add_test(NAME wine.launchck.tried
        COMMAND env -u LC_ALL LANG=C.UTF-8 ${CMAKE_SOURCE_DIR}/tests/wine/tried.sh ${WINE_WORK_B}
                ${CMAKE_BINARY_DIR})
    set_tests_properties(wine.launchck.tried PROPERTIES FIXTURES_REQUIRED wine_b
        RESOURCE_LOCK wine_prefix_b TIMEOUT 300 LABELS wine)
    # Where UTF-8 is the ANSI code page (hi_IN.UTF-8 gives Wine code page 65001): a healthy
    # product in C:\Quarlo and in C:\Ωμέγα\Quarlo is healthy to LAUNCHCK, and LAUNCH.EXE starts it.
    add_test(NAME wine.launchck.utf8
        COMMAND env -u LC_ALL LANG=hi_IN.UTF-8 ${CMAKE_SOURCE_DIR}/tests/wine/utf8.sh ${WINE_WORK_B}
                ${CMAKE_BINARY_DIR})
    set_tests_properties(wine.launchck.utf8 PROPERTIES FIXTURES_REQUIRED wine_b
        RESOURCE_LOCK wine_prefix_b TIMEOUT 300 LABELS wine)
    # Every command README.md, docs/*.md and kit/README.TXT show, run through cmd under Wine, is
    # taken by the program it names, and every link between the pages resolves; the documents are
    # the same for both images, so on the product only.
    if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
        add_test(NAME wine.documents
            COMMAND env -u LC_ALL LANG=C.UTF-8 ${CMAKE_SOURCE_DIR}/tests/wine/documents.sh
                    ${WINE_WORK_B} ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
        set_tests_properties(wine.documents PROPERTIES FIXTURES_REQUIRED wine_b
            RESOURCE_LOCK wine_prefix_b TIMEOUT 300 LABELS wine)
    endif()
else()
    # The same analysis against the simulated Windows machine. Its own test program: one
    # program cannot hold two builds of the launcher's functions.
    add_library(diagnosis STATIC ${DIAGNOSIS_SOURCES} $<TARGET_OBJECTS:diagnosis_launcher>
        diagnosis/simulated_access.cpp winsupport/bytes_shown.cpp
        winsupport/pe_header.cpp winsupport/prediction.cpp)
    # winsupport/ for its pure parts only (bytes shown as text, how UAC's settings read, the
    # PE header, the prediction record, the machine's facts, which the simulated machine tells):
    # the rest of it is Windows code.
    target_include_directories(diagnosis PUBLIC diagnosis launcher platform platform/simulated
        winsupport)
    target_compile_options(diagnosis PRIVATE ${TEST_WARNINGS})
    target_compile_options(diagnosis_launcher PRIVATE -ftrivial-auto-var-init=pattern)
    add_executable(diagnosis_tests tests/unit/diagnosis_test.cpp tests/unit/pe_header_test.cpp
        tests/unit/prediction_test.cpp tests/unit/codes_test.cpp)
    target_link_libraries(diagnosis_tests PRIVATE diagnosis simulated_windows GTest::gtest_main)
    # The table of codes is held against the page of findings in the sources.
    target_compile_definitions(diagnosis_tests PRIVATE LAUNCH_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    # A case that names only some fields of a machine or an image leaves the others as they are
    # by default.
    target_compile_options(diagnosis_tests PRIVATE ${TEST_WARNINGS} -Wno-missing-field-initializers)
    gtest_discover_tests(diagnosis_tests DISCOVERY_TIMEOUT 30)
endif()
