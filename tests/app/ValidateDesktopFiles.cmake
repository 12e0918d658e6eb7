# Lays out the desktop entry and the AppStream file as an installation places them, with the
# icon they name, and validates the tree as AppStream tools will: any warning fails.
file(REMOVE_RECURSE "${TREE}")
file(COPY "${SOURCE}/packaging/slidemint.desktop" DESTINATION "${TREE}/usr/share/applications")
file(COPY "${SOURCE}/packaging/org.example.slidemint.metainfo.xml"
     DESTINATION "${TREE}/usr/share/metainfo")
file(COPY "${SOURCE}/resources/icons/slidemint.svg"
     DESTINATION "${TREE}/usr/share/icons/hicolor/scalable/apps")
execute_process(COMMAND appstreamcli validate-tree --no-net "${TREE}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "appstreamcli validate-tree found problems (status ${status})")
endif()
