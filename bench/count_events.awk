# What a user might write instead of actrep: the fifteen keyword rules applied to every
# comma-separated field of every line (quotation marks are not taken into account).
BEGIN {
  FS = ","
  split("-------------- READY downloaded New_user message_left Zmodem Newsletter EXCEEDED " \
        "DROPPING Bulletin Ymodem Statistics UPLOADED Comment Xmodem", keyword, " ")
  for (k = 1; k <= 15; k++) gsub("_", " ", keyword[k])
}
{
  sub(/\r$/, "")
  for (f = 1; f <= NF; f++) {
    if (index($f, keyword[1])) calls++
    if (index($f, keyword[2]) && calls > 1) calls--
    for (k = 3; k <= 15; k++) if (index($f, keyword[k])) count[k]++
  }
}
END {
  printf "calls %d", calls
  for (k = 3; k <= 15; k++) printf ", %s %d", keyword[k], count[k]
  printf "\n"
}
