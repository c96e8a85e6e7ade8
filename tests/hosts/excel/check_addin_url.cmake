# Configures the add-in's URL check alone (cmake -DURL=<url> -P …): fails unless the URL is one
# the manifest may name.
include(${CMAKE_CURRENT_LIST_DIR}/../../../hosts/excel/function_metadata.cmake)
ck_check_addin_url("${URL}")
