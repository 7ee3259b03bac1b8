#pragma once
// The native properties of XML documents and nodes, offered to an object's
// prototype (which keeps the first list it is given): a document is
// offered the document list and then the node list, so the node
// properties reach documents through the prototype chain.

namespace legacy {

class ScriptObject;

void offerNodeProperties(ScriptObject* object);
void offerDocumentProperties(ScriptObject* object);

} // namespace legacy
