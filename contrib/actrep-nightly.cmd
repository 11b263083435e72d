@echo off
rem actrep's nightly run on Windows, for the Task Scheduler. In a console of the account that
rem owns the board's files, this schedules it at 23:55 (schtasks asks for the account's
rem password, so that it runs whether or not the user is logged on, out of sight), as the
rem README's "Every night on Windows" explains:
rem   schtasks /Create /SC DAILY /ST 23:55 /TN "actrep nightly" /TR "C:\actrep\actrep-nightly.cmd" /RU %USERDOMAIN%\%USERNAME% /RP *
rem and this runs it once now, to try it; its log is actrep-nightly.log, in UTF-8 (Notepad
rem reads it so):
rem   schtasks /Run /TN "actrep nightly"
rem Set ACTREP_ROOT below to the folder of the board's drive C: (DOSBox's "mount c C:\DOSBox\C"),
rem or to a share such as \\server\board\C, inside the quotation marks, which keep a name with
rem spaces or an ampersand whole, and save this file as UTF-8 (Notepad's default):
rem cmd.exe reads each line in the console's code page, so the script switches it to UTF-8
rem before the setting, and a folder name with accented letters (C:\Users\Jose\DOSBox\C
rem with an acute e) is read as written; the code page it found is set back at its end.
rem Every run adds to actrep-nightly.log, beside this file: the two lines of an error message,
rem if any, then one line with the date, the time and the exit status. The exit status is
rem actrep's: 0 when the report was written, else the error number, shown as the task's Last
rem Run Result.
setlocal
for /f "tokens=2 delims=:." %%p in ('chcp') do set "actrep_code_page=%%p"
chcp 65001 >nul
set "ACTREP_ROOT=C:\DOSBox\C"
"%~dp0actrep.exe" 2>>"%~dp0actrep-nightly.log"
set "actrep_status=%ERRORLEVEL%"
>>"%~dp0actrep-nightly.log" echo %DATE% %TIME% exit status %actrep_status%
if defined actrep_code_page chcp %actrep_code_page: =% >nul 2>&1
exit /b %actrep_status%
