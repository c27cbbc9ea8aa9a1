# cmake -DMARKDOWN=markdown_py -DREADME=README.md -DOUTPUT=guide.html -P RenderGuide.cmake
# The README as one HTML page: the user guide that Help > User Guide opens.
execute_process(
  COMMAND ${MARKDOWN} -x extra -x toc -o html ${README}
  OUTPUT_VARIABLE body
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not render ${README}")
endif()
file(WRITE ${OUTPUT} "<!DOCTYPE html>
<html lang=\"en\">
<head>
<meta charset=\"utf-8\">
<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">
<title>Korvane user guide</title>
<style>
body { max-width: 52em; margin: 2em auto; padding: 0 1em; font-family: sans-serif; line-height: 1.45; }
pre, code { font-family: monospace; background: #f3f5f8; }
pre { padding: 0.6em; overflow-x: auto; }
table { border-collapse: collapse; }
td, th { border: 1px solid #ccd; padding: 0.2em 0.5em; }
img { max-width: 100%; }
</style>
</head>
<body>
${body}
</body>
</html>
")
