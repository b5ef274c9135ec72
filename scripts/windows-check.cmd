@echo off
rem Checks a release of LAUNCH.EXE on this Windows machine. Run it from a command prompt opened
rem as an administrator, in a folder where it may make its own folder launch-check:
rem
rem   windows-check.cmd RELEASE_DIR [KIT OPTIONS...]
rem
rem RELEASE_DIR is the release: the folder launch-VERSION unpacked from the release's zip, or the
rem dist folder scripts/release.sh wrote; it holds LAUNCH.EXE, LAUNCHCK.EXE, launch-kit\ and
rem SHA256SUMS. The script
rem   1. checks every file against SHA256SUMS (certutil -hashfile), and shows the version
rem      LAUNCHCK.EXE and the kit print;
rem   2. runs the test kit, launch-kit\kit.exe, from a copy of launch-kit (KIT OPTIONS go to it,
rem      --only decision for instance; with none it runs every scenario; quote a list, as
rem      --only "decision,tail", since cmd splits arguments at commas);
rem   3. makes the situations LAUNCHCK.EXE is for with reg and plain folders (registered and
rem      working, the value only in the 64-bit registry view, the folder missing, the program
rem      missing, not registered) and checks LAUNCHCK's exit code in each, then removes them.
rem Everything it makes is in launch-check\ below the current folder, which must not exist yet;
rem the reports stay in launch-check\reports. The product's key HKLM\SOFTWARE\Talvox is used only
rem when the machine has none: otherwise the LAUNCHCK situations are skipped, and said so.
rem It exits 0 only when every check held; its last line says what failed.
setlocal EnableExtensions DisableDelayedExpansion

if "%~1"=="" goto usage
if "%~1"=="/?" goto usage
if /i "%~1"=="--help" goto usage
set "release=%~f1"
set "work=%CD%\launch-check"
if not defined release goto usage
if not defined work goto usage
rem A "!" in a path cannot pass through the checks below; refuse it rather than misread it.
if not "%release:!=%"=="%release%" (
    echo windows-check: the release folder's path has a "!", which this script cannot handle: %release%
    exit /b 2
)
if not "%work:!=%"=="%work%" (
    echo windows-check: the current folder's path has a "!", which this script cannot handle: %CD%
    exit /b 2
)
if not exist "%release%\SHA256SUMS" (
    echo windows-check: %release% holds no SHA256SUMS: give the release's folder, launch-VERSION from its zip
    exit /b 2
)
if exist "%work%" (
    echo windows-check: %work% already exists: remove it, or run from another folder
    exit /b 2
)
set "kitoptions="
:options
shift /1
if "%~1"=="" goto options_read
set kitoptions=%kitoptions% %1
goto options
:options_read

rem Wine's mkdir reports a failure when it makes the parent folder too: trust the folder.
mkdir "%work%\reports" >nul 2>&1
if not exist "%work%\reports\" (
    echo windows-check: %work%\reports cannot be made
    exit /b 2
)
set "reports=%work%\reports"
set "log=%reports%\windows-check.log"
set passed=0
set failed=0
set unchecked=0
set "failures="
rem Wine's own programs lie in every Wine prefix; no Windows has this one.
set wine=
if exist "%SystemRoot%\system32\winecfg.exe" set wine=1
call :say windows-check: release %release%, work folder %work%
ver >>"%log%"
ver

rem 1. The checksums.
call :say
call :say == SHA256SUMS
for /f "usebackq tokens=1,*" %%a in ("%release%\SHA256SUMS") do call :checksum %%a "%%b"

rem The release's version, as each program says it, once its checksum is checked.
call :say
call :say == versions
for /f "delims=" %%v in ('call "%release%\LAUNCHCK.EXE" --version 2^>nul') do call :say %%v
for /f "delims=" %%v in ('call "%release%\launch-kit\kit.exe" --version 2^>nul') do call :say %%v

rem 2. The test kit, from a copy of its folder.
call :say
call :say == the test kit: kit.exe%kitoptions%
xcopy "%release%\launch-kit" "%work%\kit\" /e /i /q /y >nul 2>&1
if not exist "%work%\kit\kit.exe" (
    call :failed "the test kit: launch-kit\kit.exe could not be copied"
    goto kit_done
)
pushd "%work%\kit"
kit.exe%kitoptions% >"%reports%\kit-console.txt" 2>&1
set kitexit=%errorlevel%
popd
type "%reports%\kit-console.txt"
type "%reports%\kit-console.txt" >>"%log%"
if exist "%work%\kit\kit-report.txt" copy /y "%work%\kit\kit-report.txt" "%reports%\" >nul
if exist "%work%\kit\kit-box.bmp" copy /y "%work%\kit\kit-box.bmp" "%reports%\" >nul
if "%kitexit%"=="0" (
    call :passed "the test kit"
) else (
    call :failed "the test kit (exit code %kitexit%; see kit-report.txt)"
)
if exist "%ProgramData%\LaunchKit\kit-registry-backup.txt" call :failed "the test kit left its registry backup: run launch-check\kit\kit.exe --restore"
if exist "%ProgramData%\LaunchKit\kit-leftovers.txt" call :failed "the test kit left files: run launch-check\kit\kit.exe --restore"
if not exist "%ProgramData%\LaunchKit\kit-registry-backup.txt" if not exist "%ProgramData%\LaunchKit\kit-leftovers.txt" rd /s /q "%work%\kit"
:kit_done

rem 3. LAUNCHCK in the situations it is for.
call :say
call :say == LAUNCHCK.EXE
rem Exit codes are read with "if errorlevel", not "&&" or "||": Wine's cmd.exe runs what follows
rem "&&" after a redirected command whatever its exit code.
set taken=
reg query "HKLM\SOFTWARE\Talvox" /reg:32 >nul 2>&1
if not errorlevel 1 set taken=1
reg query "HKLM\SOFTWARE\Talvox" /reg:64 >nul 2>&1
if not errorlevel 1 set taken=1
if defined taken (
    call :skipped "LAUNCHCK's situations: this machine has HKLM\SOFTWARE\Talvox, which they would change"
    goto launchck_done
)
set "key=HKLM\SOFTWARE\Talvox\Ombrik\Quarlo\1.000"
mkdir "%work%\launcher"
mkdir "%work%\product"
mkdir "%work%\empty"
copy /y "%release%\LAUNCH.EXE" "%work%\launcher\" >nul
copy /y "%release%\LAUNCHCK.EXE" "%work%\launcher\" >nul
copy /y "%release%\launch-kit\standin.exe" "%work%\product\QUARLO.EXE" >nul
copy /y "%release%\launch-kit\standin.exe" "%work%\product\EDITOR.EXE" >nul
call :situation 1-working 0 32 "%work%\product"
call :situation 2-64-bit-view-only 1 64 "%work%\product"
call :situation 3-folder-missing 1 32 "%work%\gone"
call :situation 4-program-missing 1 32 "%work%\empty"
call :situation 5-not-registered 1 none
call :forget
rd /s /q "%work%\launcher"
rd /s /q "%work%\product"
rd /s /q "%work%\empty"
:launchck_done

call :say
call :say windows-check: %passed% passed, %failed% failed, %unchecked% not checked; reports in %reports%
if %failed%==0 (
    call :say windows-check: every check held
    exit /b 0
)
call :say windows-check: FAILED:%failures%
exit /b 1

rem checksum SHA256 "NAME": NAME as sha256sum writes it, a "*" before it for binary mode.
rem Real cmd.exe expands a variable's substring or replacement when it reads the line, before any
rem "if" on it runs, and for an undefined variable it stops the script with "The syntax of the
rem command is incorrect.": each such line comes after a "goto" on a line of its own for the
rem empty case. (No percent sign in these remarks: cmd expands those in a remark too.)
:checksum
set "want=%~1"
set "name=%~2"
if not defined name goto checksum_unnamed
if "%name:~0,1%"=="*" set "name=%name:~1%"
if not defined name goto checksum_unnamed
set "name=%name:/=\%"
if not exist "%release%\%name%" (
    call :failed "checksum of %name%: the file is missing"
    exit /b
)
set "got="
for /f "skip=1 delims=" %%h in ('certutil -hashfile "%release%\%name%" SHA256 2^>nul') do (
    if not defined got set "got=%%h"
)
if not defined got goto checksum_no_hash
rem Older certutils print the hash as pairs with blanks between them.
set "got=%got: =%"
if not defined got goto checksum_no_hash
set "hex="
if not "%got:~63,1%"=="" if "%got:~64%"=="" set "hex=%got%"
if not defined hex goto checksum_no_hash
if /i "%hex%"=="%want%" (
    call :passed "checksum of %name%"
) else (
    call :failed "checksum of %name%: %hex%, SHA256SUMS says %want%"
)
exit /b
:checksum_unnamed
call :failed "SHA256SUMS: the line for %want% names no file"
exit /b
:checksum_no_hash
if defined wine (
    call :unchecked "checksum of %name%: certutil gave no hash here (Wine's prints none)"
) else (
    call :failed "checksum of %name%: certutil gave no hash"
)
exit /b

rem situation NAME EXIT VIEW [FOLDER]: AppPath set to FOLDER in the registry view VIEW (32, 64, or
rem none for no key at all), then LAUNCHCK.EXE must end with EXIT.
:situation
call :forget
if "%3"=="none" goto situation_run
reg add "%key%" /v AppPath /t REG_SZ /d "%~4" /f /reg:%3 >nul 2>&1
if errorlevel 1 (
    call :failed "LAUNCHCK %1: reg add could not write the key"
    exit /b
)
:situation_run
"%work%\launcher\LAUNCHCK.EXE" --report "%reports%\launchck-%1.txt" >"%reports%\launchck-%1-console.txt" 2>&1
set launchckexit=%errorlevel%
if "%launchckexit%"=="%2" (
    call :passed "LAUNCHCK %1 (exit code %2)"
) else (
    type "%reports%\launchck-%1-console.txt"
    call :failed "LAUNCHCK %1: exit code %launchckexit%, expected %2"
)
exit /b

rem The product's key, in both views: only ever called when the machine had none before.
:forget
reg delete "HKLM\SOFTWARE\Talvox" /f /reg:32 >nul 2>&1
reg delete "HKLM\SOFTWARE\Talvox" /f /reg:64 >nul 2>&1
exit /b 0

:passed
set /a passed+=1
call :say ok   %~1
exit /b
:failed
set /a failed+=1
set failures=%failures% [%~1]
call :say FAIL %~1
exit /b
:unchecked
set /a unchecked+=1
call :say ???? %~1
exit /b
:skipped
set /a unchecked+=1
call :say skip %~1
exit /b
rem say TEXT: on the console and in the log; with no TEXT, an empty line.
:say
if "%~1"=="" (
    echo.
    >>"%log%" echo.
    exit /b
)
echo %*
>>"%log%" echo %*
exit /b

:usage
echo Checks a release of LAUNCH.EXE on this Windows machine, as an administrator:
echo   windows-check.cmd RELEASE_DIR [KIT OPTIONS...]
echo RELEASE_DIR holds LAUNCH.EXE, LAUNCHCK.EXE, launch-kit\ and SHA256SUMS (scripts/release.sh).
echo It checks the checksums, runs launch-kit\kit.exe [KIT OPTIONS], and checks LAUNCHCK.EXE in
echo five registry situations. Everything it makes is in .\launch-check; the reports stay in
echo .\launch-check\reports. Exit code 0 only when every check held.
exit /b 2
