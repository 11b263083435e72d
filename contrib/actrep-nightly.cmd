@echo off
rem actrep's nightly run on Windows, for the Task Scheduler (see the README):
rem   schtasks /Create /SC DAILY /ST 23:55 /TN "actrep nightly" /TR "C:\actrep\actrep-nightly.cmd"
rem Set ACTREP_ROOT to the folder of the board's drive C: (DOSBox's "mount c C:\DOSBox\C"),
rem or to a share such as \\server\board\C. The exit status is actrep's: 0 when the report
rem was written, else the error number, shown as the task's Last Run Result.
setlocal
set "ACTREP_ROOT=C:\DOSBox\C"
"%~dp0actrep.exe"
exit /b %ERRORLEVEL%
